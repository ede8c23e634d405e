/*
 * Builds the chart window's fixed 50-pixel header row: a left button that toggles the side menu on
 * the master window and closes any other window, the link-group button, the centred symbol box,
 * the timeframe picker, and the settings and new-chart buttons. Each control's handler first calls
 * leaveSymBox on the window, then does its job, and most changes end in a window refresh. An event
 * filter on the symbol box takes its Enter, arrow and Escape keys to work the body's suggestion
 * list, and copies the box's focus into the window state. sync copies the window's timeframe, link
 * group and replay state into the controls. Dragging the header moves the window, and a double
 * click asks it to maximise.
 */
#include "chartheader.h"

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "chart/chartbody.h"
#include "chart/chartwindow.h"
#include "chart/linkgroup.h"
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
#include <QMenu>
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

// fromUcs4 takes a pointer and a length, so the code point's own address serves as a one-character
// buffer.
QString glyph(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

constexpr int LINK_ICON_PX = 14;
constexpr char32_t LINK_GLYPH = 0xE157;

// A disc in the group's colour with a thin dark ring, or the link glyph for no group.
QIcon linkIcon(int group) {
    const ChartPalette &palette = chartPalette();
    QPixmap pixmap(LINK_ICON_PX, LINK_ICON_PX);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Groups start at 1, so group 1 takes the first palette colour; zero or a negative group draws
    // the glyph instead of a disc.
    if (group <= 0) {
        painter.setFont(palette.iconFont(LINK_ICON_PX));
        painter.setPen(QColor::fromRgba(palette.mLinkNone));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUcs4(&LINK_GLYPH, 1));
    } else {
        painter.setPen(QColor::fromRgba(palette.mLinkNone));
        painter.setBrush(QColor::fromRgba(palette.mLinkGroups.at(group - 1)));
        // The 1-pixel inset on each side keeps the ring's stroke inside the pixmap.
        painter.drawEllipse(QRectF(1.0, 1.0, LINK_ICON_PX - 2.0, LINK_ICON_PX - 2.0));
    }
    return QIcon(pixmap);
}

// Any value outside 1 to 5, 0 included, is named as no group.
QString linkGroupName(int group) {
    switch (group) {
    case 1:
        return text(u"menu", u"link_red");
    case 2:
        return text(u"menu", u"link_orange");
    case 3:
        return text(u"menu", u"link_yellow");
    case 4:
        return text(u"menu", u"link_green");
    case 5:
        return text(u"menu", u"link_purple");
    default:
        return text(u"menu", u"link_none");
    }
}

// The glyph is set as the button's text in the icon font, with no border. With no focus policy,
// clicking the button never takes the focus from the box or the chart.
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

// Example: a text 30 pixels wide is raised to the 40-pixel minimum, giving 40 + 20 = 60; a text
// 100 pixels wide gives 103 + 20 = 123.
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
    // The filter lets eventFilter take the box's navigation keys before the line edit sees them,
    // and follow its focus changes.
    mSymBox->installEventFilter(this);
    // Only a click (or the program) puts the focus in the box: left to Qt, an activation, a hiding
    // page or Tab would hand it to the box as the first field of the window.
    mSymBox->setFocusPolicy(Qt::ClickFocus);
    mTf = new QComboBox(this);
    mTf->setFont(boxFont);
    mTf->setToolTip(text(u"msg", u"tf_tooltip"));
    mTf->setFocusPolicy(Qt::NoFocus);
    // The combo's items are the codes of TF_CODES in order, and sync selects one by its text, so
    // the window's tf must spell one of them.
    for (const char *code : TF_CODES) {
        mTf->addItem(QString::fromLatin1(code));
    }
    mSettings = iconButton(TUNE_GLYPH, Tone::Header, text(u"msg", u"setting_tooltip"), this);
    mNewChart = iconButton(ADD_BOX_GLYPH, Tone::Header, text(u"msg", u"new_chart_tooltip"), this);
    mLink = new QToolButton(this);
    mLink->setAutoRaise(true);
    mLink->setFocusPolicy(Qt::NoFocus);
    mLink->setToolTip(text(u"msg", u"link_tooltip"));
    mLink->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));

    // The stretches on both sides of the symbol box keep it centred between the left and right
    // buttons as fitSymBox changes its width.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(LEFT_MARGIN, 0, LEFT_MARGIN, 0);
    row->addWidget(mLeft);
    row->addWidget(mLink);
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
            // Only the state flag flips here; the refresh is what shows or hides the side menu.
            mWindow.state.mMenuOpen = !mWindow.state.mMenuOpen;
            mWindow.refresh();
        } else {
            mWindow.closeChart();
        }
    });
    connect(mLink, &QToolButton::clicked, this, [this] {
        mWindow.leaveSymBox();
        showLinkMenu();
    });
    connect(mSymBox, &QLineEdit::textEdited, this, &ChartHeader::onBoxEdited);
    connect(mTf, &QComboBox::activated, this, [this](int index) {
        mWindow.leaveSymBox();
        mWindow.setTF(mTf->itemText(index));
        // The window's own timeframe is set first, then followTimeframe is given the same code,
        // and the setting is flagged for saving.
        followTimeframe(mWindow, mTf->itemText(index));
        appData.mToSaveSetting = true;
    });
    connect(mSettings, &QToolButton::clicked, this, [this] {
        mWindow.leaveSymBox();
        // onOpenSettings may be unset, and then the click only logs.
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
    // The icon is rebuilt only when the group differs from the one last shown.
    if (mShownLink != mWindow.setting.linkGroup) {
        mShownLink = mWindow.setting.linkGroup;
        mLink->setIcon(linkIcon(mShownLink));
    }
    // mShownReplay mirrors whether the window has a replay; a change only repaints, since
    // paintEvent picks the header colour from it.
    if (mShownReplay != (mWindow.replay() != nullptr)) {
        mShownReplay = !mShownReplay;
        update();
    }
    // The box width follows whatever text the box holds now, however it was set.
    fitSymBox();
}

// No group or one of the colours, and for a group whether it also links timeframes. The menu is
// opened without a nested event loop and deleted once it closes.
void ChartHeader::showLinkMenu() {
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries run from 0 (no group) to LINK_GROUPS inclusive, the window's current group
    // checked, and triggering one joins the window to that group.
    for (int group = 0; group <= LINK_GROUPS; ++group) {
        QAction *entry = menu->addAction(linkIcon(group), linkGroupName(group));
        entry->setCheckable(true);
        entry->setChecked(group == mWindow.setting.linkGroup);
        connect(entry, &QAction::triggered, this, [this, group] { joinLinkGroup(mWindow, group); });
    }
    menu->addSeparator();
    QAction *timeframes = menu->addAction(text(u"menu", u"link_timeframe"));
    timeframes->setCheckable(true);
    timeframes->setChecked(mWindow.setting.linkTimeframe);
    // The timeframe entry still shows the stored flag but can only be toggled while the window is
    // in a group.
    timeframes->setEnabled(mWindow.setting.linkGroup > 0);
    connect(timeframes, &QAction::toggled, this, [this](bool on) { linkGroupTimeframes(mWindow, on); });
    // popup returns at once, opening the menu at the link button's bottom-left corner.
    menu->popup(mLink->mapToGlobal(QPoint(0, mLink->height())));
}

void ChartHeader::fitSymBox() {
    mSymBox->setFixedWidth(symBoxWidth(mSymBox->fontMetrics().horizontalAdvance(mSymBox->text())));
}

void ChartHeader::onBoxEdited(const QString &boxText) {
    // An emptied box drops the old suggestions before the window refreshes.
    if (boxText.isEmpty()) {
        mWindow.state.mSuggestions.clear();
    }
    fitSymBox();
    mWindow.refresh();
}

bool ChartHeader::eventFilter(QObject *watched, QEvent *event) {
    // A key that boxKey handles is consumed here, so the line edit never sees it; every other key
    // and event goes on to the base filter.
    if (watched == mSymBox && event->type() == QEvent::KeyPress && boxKey(*static_cast<QKeyEvent *>(event))) {
        return true;
    }
    if (watched == mSymBox && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus in sets the window's flag, focus out clears it, and each change refreshes the
        // window.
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
        // Escape discards the typed text, puts the loaded symbol's name back and leaves the box.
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
    // With no row chosen, Down starts at the first row and Up at the last; otherwise the row moves
    // by step and is clamped, so it stops at either end instead of wrapping.
    const int row = list->currentRow() < 0 ? (step > 0 ? 0 : list->count() - 1) : list->currentRow() + step;
    list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
}

// The suggestion the arrows chose, else the name the box spells exactly, else the first suggestion.
void ChartHeader::takeEntry() {
    const QListWidget *list = mWindow.body()->suggestionList();
    const QStringList &names = mWindow.state.mSuggestions;
    QString name;
    // The list's current row is used only while it indexes into mSuggestions.
    if (list->currentRow() >= 0 && list->currentRow() < names.size()) {
        name = names[list->currentRow()];
    } else {
        const auto exact = std::find_if(names.begin(), names.end(), [this](const QString &candidate) {
            return candidate.compare(mSymBox->text().trimmed(), Qt::CaseInsensitive) == 0;
        });
        // Example: with suggestions ABC and ABCD and the box reading "abcd ", the trimmed,
        // case-insensitive match picks ABCD; with no match the first suggestion is taken, and
        // value(0) gives an empty name when there are none.
        name = exact != names.end() ? *exact : names.value(0);
    }
    // An empty name leaves the box and its text as they are, with only a log line.
    if (name.isEmpty()) {
        spdlog::info("no symbol matches {}", printable(mSymBox->text()));
        return;
    }
    mWindow.body()->pickSuggestion(name);
}

// A window in a replay shows the past: its header takes the replay's colour, so that no one
// takes its chart for the live one.
void ChartHeader::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(mShownReplay ? chartPalette().mReplayHeader : uiPalette().mHeader));
}

void ChartHeader::mousePressEvent(QMouseEvent *event) {
    // The press only records the global start point; mouseMoveEvent decides whether it becomes a
    // move.
    mLast = event->globalPosition();
    mDragged = false;
    event->accept();
}

void ChartHeader::mouseMoveEvent(QMouseEvent *event) {
    // Only a left-button drag moves the window, and none while lockTopLeft holds.
    if (!(event->buttons() & Qt::LeftButton) || mWindow.lockTopLeft()) {
        return;
    }
    const QPointF delta = event->globalPosition() - mLast;
    // Nothing moves until the pointer travels the start-drag distance; after that each move
    // reports its delta from the last position, so onMove gets relative steps.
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
    // A press released without a drag still calls onMove, with a zero delta.
    if (!mDragged && mWindow.onMove) {
        mWindow.onMove(0, 0);
    }
    mDragged = false;
    event->accept();
}

void ChartHeader::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    // Only a left double click maximises, and only when the window has set onMaximise.
    if (event->button() == Qt::LeftButton && mWindow.onMaximise) {
        mWindow.onMaximise();
    }
}
