/*
 * Shows push messages in a banner laid across the top of the home page. One banner is kept in a
 * function-local QPointer: installPushBanner sets it, and showBanner and pushBanner read it. The
 * QPointer turns null when the banner is destroyed with its home page, so showBanner then logs and
 * returns false, as it does before any install. show stores the message's data so that a later
 * press can open it, and the banner filters its parent's resize events to re-place itself while it
 * is visible.
 */
#include "pushbanner.h"

#include "core/detached.h"
#include "core/logging.h"
#include "pushmessages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int MARGIN = 8;
constexpr int ICON_PIXELS = 22;
const QChar INFO_GLYPH(0xE88E);
const QChar CLOSE_GLYPH(0xE5CD);

// A function-local static is created on first use, so it exists before any banner is installed.
QPointer<PushBanner> &installed() {
    static QPointer<PushBanner> banner;
    return banner;
}

QFont iconFont() {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(ICON_PIXELS);
    return font;
}

} // namespace

PushBanner::PushBanner(QWidget *home)
    : QWidget(home)
    , mIcon(new QLabel(QString(INFO_GLYPH), this))
    , mText(new QLabel(this))
    , mClose(new QToolButton(this)) {
    setObjectName(QStringLiteral("PushBanner"));
    setAttribute(Qt::WA_StyledBackground);
    mIcon->setFont(iconFont());
    mText->setWordWrap(true);
    mText->setTextFormat(Qt::PlainText);
    mClose->setFont(iconFont());
    mClose->setText(QString(CLOSE_GLYPH));
    mClose->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    row->addWidget(mIcon);
    row->addWidget(mText, 1);
    row->addWidget(mClose);
    // Closing only hides the banner, so the same widget serves every later message.
    connect(mClose, &QToolButton::clicked, this, &QWidget::hide);
    // Home is also the parent widget, so the filter sees exactly the resizes that place() measures
    // against.
    home->installEventFilter(this);
    hide();
}

void PushBanner::show(const QString &text, const PushData &message) {
    mText->setText(text);
    mData = message;
    // Only a message with a title can be opened by a press, and the cursor tells the user which
    // kind this is.
    const bool opens = !pushText(message).mTitle.isEmpty();
    mText->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    place();
    QWidget::show();
    raise();
}

QString PushBanner::text() const {
    return mText->text();
}

void PushBanner::mousePressEvent(QMouseEvent *) {
    if (pushText(mData).mTitle.isEmpty()) {
        return;
    }
    // The banner hides first, then hands its data to messageHandler with foreground off, so a
    // titled message goes on to open its chart.
    hide();
    startDetached(messageHandler(mData), QStringLiteral("push opened"));
}

bool PushBanner::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    // Returning false lets the home page handle its own resize as well.
    return false;
}

// Across the top of the home page, as tall as its text needs.
void PushBanner::place() {
    // For example, a home page 400 wide gives a width of 384 at x 8; a page narrower than 16 is
    // clamped to 0. adjustSize then sets the height to fit the wrapped text.
    const int width = parentWidget()->width() - 2 * MARGIN;
    setFixedWidth(std::max(width, 0));
    adjustSize();
    move(MARGIN, MARGIN);
}

void installPushBanner(QWidget *home) {
    installed() = new PushBanner(home);
}

bool showBanner(const QString &text, const PushData &data) {
    if (!installed()) {
        spdlog::info("banner not shown, no home page: {}", printable(text.left(200)));
        return false;
    }
    installed()->show(text, data);
    return true;
}

PushBanner *pushBanner() {
    return installed();
}
