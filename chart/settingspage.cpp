/*
 * A settings page that covers its host: a title bar with a back button above a scroll area whose
 * column of rows ends in a stretch, so rows stack from the top. Callers fill it through addRow,
 * setHeader and clearRows. The page follows the host's size through an event filter, closes on
 * Escape, Back or the back button, and deletes itself on close after calling onClosed at most
 * once. The free helpers build the bold fonts and the toned labels that rows use.
 */
#include "settingspage.h"

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "chart/titlebar.h"
#include "chart/uipalette.h"
#include "pagefocus.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ENTRY_SIZE = 18;
constexpr int SECTION_SIZE = 20;
constexpr int ROW_MIN_PX = 52;

QFont boldFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

} // namespace

QLabel *styledLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    setTone(*label, tone);
    return label;
}

QFont entryFont() {
    return boldFont(ENTRY_SIZE);
}

QFont sectionFont() {
    return boldFont(SECTION_SIZE);
}

QFont greyFont() {
    return boldFont(ENTRY_SIZE);
}

SettingsPage::SettingsPage(const QString &title, QWidget *host)
    : QWidget(host) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    mBack = new QToolButton(bar);
    mBack->setAutoRaise(true);
    mBack->setObjectName(QStringLiteral("back"));
    connect(mBack, &QToolButton::clicked, this, &QWidget::close);
    barRow->addWidget(mBack);
    auto *caption = new QLabel(title, bar);
    shapeTitleBar(*bar, *caption, *mBack);
    barRow->addWidget(caption, 1);
    column->addWidget(bar);

    mScroll = new QScrollArea(this);
    mScroll->setWidgetResizable(true);
    mScroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(mScroll);
    list->setAutoFillBackground(true);
    mRows = new QVBoxLayout(list);
    mRows->setContentsMargins(0, 0, 0, 0);
    mRows->setSpacing(0);
    mRows->addStretch(1);
    mScroll->setWidget(list);
    column->addWidget(mScroll, 1);

    // Covering the host's rect and filtering its Resize events keeps the page over the whole host
    // as the host resizes.
    if (host != nullptr) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    returnFocusToHost(this);
    raise();
    show();
    setFocus();
}

void SettingsPage::addRow(QWidget *row) {
    // The stretch is the last item, so this index places the row just above it. With two rows
    // already added, count is 3 and the divider goes to index 2; none goes above the first row.
    const int at = mRows->count() - 1; // before the stretch
    if (at > 0 && mDividers) {
        auto *divider = new QFrame(row->parentWidget());
        divider->setFixedHeight(1);
        divider->setObjectName(QStringLiteral("divider"));
        mRows->insertWidget(at, divider);
    }
    row->setMinimumHeight(ROW_MIN_PX);
    mRows->insertWidget(mRows->count() - 1, row);
}

void SettingsPage::setHeader(QWidget *header) {
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    // Index 0 is the title bar, so the header goes between it and the scroll area.
    column->insertWidget(1, header); // under the title bar
}

void SettingsPage::scrollToRow(const QWidget *row) {
    // row->y() is in the list widget's coordinates, which the vertical scroll value uses, since
    // the list is the scroll area's widget.
    mScroll->verticalScrollBar()->setValue(row->y());
}

void SettingsPage::clearRows() {
    // Everything but the stretch goes, dividers included; both the widget and its layout item are
    // freed.
    while (mRows->count() > 1) {
        QLayoutItem *item = mRows->takeAt(0);
        delete item->widget();
        delete item;
    }
}

bool SettingsPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsPage::closeEvent(QCloseEvent *event) {
    // mClosed limits onClosed to one call, even if closeEvent arrives again before the page is
    // deleted.
    if (!mClosed) {
        mClosed = true;
        if (onClosed) {
            onClosed();
        }
    }
    QWidget::closeEvent(event);
}

void SettingsPage::paintEvent(QPaintEvent * /*event*/) {
    QPainter canvas(this);
    canvas.fillRect(rect(), QColor::fromRgba(uiPalette().mBase));
}

// The label takes the stretch, so the control keeps its own size at the right. inset sets only the
// left margin, and the control is reparented into the row.
QWidget *labelRow(const QString &text, const QFont &font, Tone tone, QWidget *control, int inset) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(inset, 4, 16, 4);
    QLabel *label = styledLabel(text, font, tone, row);
    label->setWordWrap(true); // a narrow screen gets two lines rather than a cut text
    line->addWidget(label, 1);
    if (control != nullptr) {
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    return row;
}
