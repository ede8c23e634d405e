/*
 * A list row widget built from a content widget that holds an optional icon, a title with an
 * optional subtitle beneath it, and an optional right-aligned trailing text, all inset by mInset
 * on both sides. The content and every label ignore the mouse, so the row alone takes each press,
 * move and release. A move slides the content sideways only when onSwipe is set. A release either
 * starts swipeAway or snaps the content back and may call onTap. mSwiped blocks new gestures once
 * a swipe has begun, and paintEvent fills the row with the error colour while mDrag is non-zero.
 */
#include "taprow.h"

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "settingspage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Pixels a press may move and still count as a tap; a drag no larger than this leaves the content
// where it is.
constexpr int TAP_SLOP = 10;
constexpr int ICON_PX = 22;
constexpr int SLIDE_MS = 200;
constexpr int SHRINK_MS = 300;
constexpr int FLASH_MS = 600;
// Alpha out of 255, so the flash is a faint tint of the given colour.
constexpr int FLASH_ALPHA = 64;

// The row takes the presses and swipes, not its texts.
QLabel *colouredLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent) {
    QLabel *label = styledLabel(text, font, tone, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TapRow::TapRow(const QString &title, const QFont &font, Tone tone, int inset, QWidget *parent)
    : QWidget(parent)
    , mInset(inset) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(inset, 4, inset, 4);
    mContent = new QWidget(this);
    // Lets presses on the content fall through to the row's own handlers.
    mContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QHBoxLayout(mContent);
    line->setContentsMargins(0, 0, 0, 0);
    mIcon = colouredLabel(QString(), chartPalette().iconFont(ICON_PX), Tone::Text, mContent);
    mIcon->hide();
    line->addWidget(mIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = colouredLabel(title, font, tone, mContent);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    mSubtitle = colouredLabel(QString(), font, tone, mContent);
    mSubtitle->setWordWrap(true);
    mSubtitle->hide();
    texts->addWidget(mSubtitle);
    line->addLayout(texts, 1);
    mTrailing = colouredLabel(QString(), QFont(), Tone::Muted, mContent);
    mTrailing->setObjectName(QStringLiteral("trailing"));
    mTrailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mTrailing->hide();
    line->addWidget(mTrailing);
    outer->addWidget(mContent);
    setCursor(Qt::PointingHandCursor);
}

void TapRow::setSubtitle(const QString &text, const QFont &font, Tone tone) {
    mSubtitle->setText(text);
    mSubtitle->setFont(font);
    setTone(*mSubtitle, tone);
    mSubtitle->show();
}

void TapRow::setTrailing(const QString &text) {
    mTrailing->setText(text);
    // An empty text hides the trailing label again.
    mTrailing->setVisible(!text.isEmpty());
}

void TapRow::setTrailing(const QString &text, QRgb colour) {
    // The colour stays on the label's palette until the next coloured call; flashTrailing keeps
    // it, as it changes only the Window role.
    QPalette palette = mTrailing->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    mTrailing->setPalette(palette);
    setTrailing(text);
}

void TapRow::flashTrailing(QRgb colour) {
    QColor behind = QColor::fromRgba(colour);
    behind.setAlpha(FLASH_ALPHA);
    // Without auto-fill the Window colour would not be painted; the timer is tied to the label, so
    // it does not fire once the label is gone.
    mTrailing->setAutoFillBackground(true);
    QPalette palette = mTrailing->palette();
    palette.setColor(QPalette::Window, behind);
    mTrailing->setPalette(palette);
    QTimer::singleShot(FLASH_MS, mTrailing, [label = mTrailing] { label->setAutoFillBackground(false); });
}

void TapRow::setIcon(char32_t glyph, Tone tone) {
    mIcon->setText(QString::fromUcs4(&glyph, 1));
    setTone(*mIcon, tone);
    mIcon->show();
}

void TapRow::mousePressEvent(QMouseEvent *event) {
    // Only a left press counts, and none once the row is sliding out.
    mPressed = event->button() == Qt::LeftButton && !mSwiped;
    mPressAt = event->position().toPoint();
    mDrag = 0;
}

void TapRow::mouseMoveEvent(QMouseEvent *event) {
    if (!mPressed || !onSwipe) {
        return;
    }
    const int dx = event->position().toPoint().x() - mPressAt.x();
    // A jitter is ignored: dx of 8 gives 0, while dx of -25 moves the content to mInset - 25.
    mDrag = std::abs(dx) > TAP_SLOP ? dx : 0;
    mContent->move(mInset + mDrag, mContent->y());
    update();
}

void TapRow::mouseReleaseEvent(QMouseEvent *event) {
    if (!mPressed) {
        return;
    }
    mPressed = false;
    const QPoint moved = event->position().toPoint() - mPressAt;
    // For a row 300 pixels wide the drag must pass 100 pixels; 120 to the right slides the content
    // out to +300.
    if (onSwipe && std::abs(moved.x()) > width() / 3) {
        swipeAway(moved.x() > 0 ? width() : -width());
        return;
    }
    mDrag = 0;
    mContent->move(mInset, mContent->y());
    update();
    // The content is snapped back first; a tap needs at most 10 pixels of movement and a release
    // inside the row.
    if (moved.manhattanLength() <= TAP_SLOP && rect().contains(event->position().toPoint()) && onTap) {
        const auto tapped = onTap; // the handler may close the page, and this row with it
        tapped();
    }
}

void TapRow::swipeAway(int to) {
    mSwiped = true;
    mDrag = to;
    auto *slide = new QPropertyAnimation(mContent, "pos");
    slide->setDuration(SLIDE_MS);
    slide->setEndValue(QPoint(mInset + to, mContent->y()));
    // Shrinking the maximum height from the current height to 0 lets the layout fold the row up
    // after the slide.
    auto *shrink = new QPropertyAnimation(this, "maximumHeight");
    shrink->setDuration(SHRINK_MS);
    shrink->setStartValue(height());
    shrink->setEndValue(0);
    auto *group = new QSequentialAnimationGroup(this);
    group->addAnimation(slide);
    group->addAnimation(shrink);
    connect(slide, &QPropertyAnimation::finished, mContent, &QWidget::hide);
    connect(group, &QSequentialAnimationGroup::finished, this, [this] {
        if (onSwipe) {
            const auto swiped = onSwipe; // the handler may delete this row
            swiped();
        }
    });
    // The group owns both animations and is deleted with them once it finishes; mDrag stays at the
    // swipe distance, so the error fill shows during the fold.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TapRow::paintEvent(QPaintEvent * /*event*/) {
    if (mDrag != 0) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(uiPalette().mError)); // the row is being removed
    }
}
