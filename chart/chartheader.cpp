#include "chartheader.h"

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/timeframe.h"
#include "core/translations.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int HEADER_PX = 50;
constexpr int LEFT_MARGIN = 10;
constexpr int BOX_FONT = 14;
constexpr int MIN_TEXT_WIDTH = 40;
constexpr int BOX_PADDING = 20;
constexpr int TEXT_SLACK = 3;
constexpr int ICON_PX = 24;

constexpr char32_t CLOSE_GLYPH = 0xE5CD;
constexpr char32_t MENU_GLYPH = 0xE5D2;
constexpr char32_t TUNE_GLYPH = 0xE429;
constexpr char32_t ADD_BOX_GLYPH = 0xE146;

QString glyph(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

QToolButton *iconButton(char32_t code, Tone tone, const QString &tip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setFont(chartPalette().iconFont(ICON_PX));
    button->setText(glyph(code));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    setTone(*button, tone);
    return button;
}

} // namespace

int symBoxWidth(int textWidth) {
    return std::max(textWidth + TEXT_SLACK, MIN_TEXT_WIDTH) + BOX_PADDING;
}

ChartHeader::ChartHeader(ChartWindow &window, QWidget *parent)
    : QWidget(parent)
    , mWindow(window) {
    setFixedHeight(HEADER_PX);
    const bool master = window.setting.isMaster;
    mLeft = iconButton(master ? MENU_GLYPH : CLOSE_GLYPH, Tone::Header, QString(), this);
    mSymBox = new QLineEdit(this);
    QFont boxFont = mSymBox->font();
    boxFont.setPixelSize(BOX_FONT);
    mSymBox->setFont(boxFont);
    mSymBox->setPlaceholderText(text(u"caption", u"sym_hint"));
    mSymBox->setToolTip(text(u"msg", u"sym_tooltip"));
    mSymBox->installEventFilter(this);
    // Only a click (or the program) puts the focus in the box: left to Qt, an activation, a hiding
    // page or Tab would hand it to the box as the first field of the window.
    mSymBox->setFocusPolicy(Qt::ClickFocus);
    mTf = new QComboBox(this);
    mTf->setFont(boxFont);
    mTf->setToolTip(text(u"msg", u"tf_tooltip"));
    mTf->setFocusPolicy(Qt::NoFocus);
    for (const char *code : TF_CODES) {
        mTf->addItem(QString::fromLatin1(code));
    }
    mSettings = iconButton(TUNE_GLYPH, Tone::Header, text(u"msg", u"setting_tooltip"), this);
    mNewChart = iconButton(ADD_BOX_GLYPH, Tone::Header, text(u"msg", u"new_chart_tooltip"), this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(LEFT_MARGIN, 0, LEFT_MARGIN, 0);
    row->addWidget(mLeft);
    row->addStretch();
    row->addWidget(mSymBox);
    row->addStretch();
    row->addWidget(mTf);
    row->addWidget(mSettings);
    row->addWidget(mNewChart);

    // The controls take no focus, and using one ends a symbol entry: left in the box, the focus
    // would come back with the picker's popup or after a page and open the suggestions again.
    connect(mLeft, &QToolButton::clicked, this, [this] {
        mWindow.leaveSymBox();
        if (mWindow.setting.isMaster) {
            mWindow.state.mMenuOpen = !mWindow.state.mMenuOpen;
            mWindow.refresh();
        } else {
            mWindow.closeChart();
        }
    });
    connect(mSymBox, &QLineEdit::textEdited, this, &ChartHeader::onBoxEdited);
    connect(mTf, &QComboBox::activated, this, [this](int index) {
        mWindow.leaveSymBox();
        mWindow.setTF(mTf->itemText(index));
        appData.mToSaveSetting = true;
    });
    connect(mSettings, &QToolButton::clicked, this, [this] {
        mWindow.leaveSymBox();
        if (mWindow.onOpenSettings) {
            mWindow.onOpenSettings(*mWindow.symbol());
        } else {
            spdlog::info("no indicator settings page to open for {}", mWindow.setting.sym);
        }
    });
    connect(mNewChart, &QToolButton::clicked, this, [this] {
        mWindow.leaveSymBox();
        mWindow.newChart();
    });
    sync();
}

void ChartHeader::sync() {
    mTf->setCurrentText(mWindow.setting.tf);
    fitSymBox();
}

void ChartHeader::fitSymBox() {
    mSymBox->setFixedWidth(symBoxWidth(mSymBox->fontMetrics().horizontalAdvance(mSymBox->text())));
}

void ChartHeader::onBoxEdited(const QString &boxText) {
    if (boxText.isEmpty()) {
        mWindow.state.mSuggestions.clear();
    }
    fitSymBox();
    mWindow.refresh();
}

bool ChartHeader::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mSymBox && event->type() == QEvent::KeyPress && boxKey(*static_cast<QKeyEvent *>(event))) {
        return true;
    }
    if (watched == mSymBox && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        mWindow.state.mHasFocus = event->type() == QEvent::FocusIn;
        mWindow.refresh();
    }
    return QWidget::eventFilter(watched, event);
}

// Enter, the arrows and Escape work the suggestions as in other programs' symbol boxes.
bool ChartHeader::boxKey(const QKeyEvent &event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeEntry();
        return true;
    case Qt::Key_Up:
        moveSuggestion(-1);
        return true;
    case Qt::Key_Down:
        moveSuggestion(1);
        return true;
    case Qt::Key_Escape:
        mSymBox->setText(mWindow.symbol()->mName);
        mWindow.leaveSymBox();
        mWindow.refresh();
        return true;
    default:
        return false;
    }
}

void ChartHeader::moveSuggestion(int step) {
    QListWidget *list = mWindow.body()->suggestionList();
    if (list->count() == 0) {
        return;
    }
    const int row = list->currentRow() < 0 ? (step > 0 ? 0 : list->count() - 1) : list->currentRow() + step;
    list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
}

// The suggestion the arrows chose, else the name the box spells exactly, else the first suggestion.
void ChartHeader::takeEntry() {
    const QListWidget *list = mWindow.body()->suggestionList();
    const QStringList &names = mWindow.state.mSuggestions;
    QString name;
    if (list->currentRow() >= 0 && list->currentRow() < names.size()) {
        name = names[list->currentRow()];
    } else {
        const auto exact = std::find_if(names.begin(), names.end(), [this](const QString &candidate) {
            return candidate.compare(mSymBox->text().trimmed(), Qt::CaseInsensitive) == 0;
        });
        name = exact != names.end() ? *exact : names.value(0);
    }
    if (name.isEmpty()) {
        spdlog::info("no symbol matches {}", printable(mSymBox->text()));
        return;
    }
    mWindow.body()->pickSuggestion(name);
}

void ChartHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(uiPalette().mHeader));
}

void ChartHeader::mousePressEvent(QMouseEvent *event) {
    mLast = event->globalPosition();
    mDragged = false;
    event->accept();
}

void ChartHeader::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton) || mWindow.lockTopLeft()) {
        return;
    }
    const QPointF delta = event->globalPosition() - mLast;
    if (!mDragged && delta.manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    mDragged = true;
    mLast = event->globalPosition();
    if (mWindow.onMove) {
        mWindow.onMove(delta.x(), delta.y());
    }
}

void ChartHeader::mouseReleaseEvent(QMouseEvent *event) {
    if (!mDragged && mWindow.onMove) {
        mWindow.onMove(0, 0);
    }
    mDragged = false;
    event->accept();
}

void ChartHeader::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton && mWindow.onMaximise) {
        mWindow.onMaximise();
    }
}
