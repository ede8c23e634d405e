/*
 * Paints a checkable button as a switch. It reads colours from the installed UiPalette at each
 * paint, so a theme change shows on the next repaint, and the checked state picks the colours and
 * the thumb's side.
 */
#include "toggleswitch.h"

#include "chart/uipalette.h"

#include <QPainter>

namespace {

constexpr int WIDTH = 46;
constexpr int HEIGHT = 28;
constexpr double TRACK_HEIGHT = 14.0;
constexpr double THUMB_RADIUS = 10.0;

constexpr double DISABLED_OPACITY = 0.45;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const {
    return {WIDTH, HEIGHT};
}

void ToggleSwitch::paintEvent(QPaintEvent * /*event*/) {
    QPainter canvas(this);
    canvas.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Lowering the painter's opacity dims every shape drawn after it at once.
        canvas.setOpacity(DISABLED_OPACITY);
    }
    const QRectF area(0.0, 0.0, width(), height());
    const double centreY = area.center().y();
    // The track is inset by half the thumb radius on each side: at the 46-pixel hint it runs from
    // x 5 to 41 and is 14 high on the centre line.
    const QRectF track(THUMB_RADIUS / 2, centreY - TRACK_HEIGHT / 2, area.width() - THUMB_RADIUS, TRACK_HEIGHT);
    canvas.setPen(Qt::NoPen);
    const UiPalette &colours = uiPalette();
    canvas.setBrush(QColor::fromRgba(isChecked() ? colours.mSwitchOnTrack : colours.mSwitchOffTrack));
    canvas.drawRoundedRect(track, TRACK_HEIGHT / 2, TRACK_HEIGHT / 2);
    // The thumb centre sits one pixel inside a radius from either end: at width 46 it is at x 35
    // when checked and at 11 when not.
    const double thumbX = isChecked() ? area.right() - THUMB_RADIUS - 1.0 : THUMB_RADIUS + 1.0;
    canvas.setPen(QPen(QColor::fromRgba(colours.mSwitchEdge), 1.0));
    canvas.setBrush(QColor::fromRgba(isChecked() ? colours.mSwitchOnThumb : colours.mSwitchOffThumb));
    canvas.drawEllipse(QPointF(thumbX, centreY), THUMB_RADIUS, THUMB_RADIUS);
    if (hasFocus()) {
        canvas.setPen(QPen(QColor::fromRgba(colours.mSwitchOnThumb), 1.0, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), HEIGHT / 2.0, HEIGHT / 2.0);
    }
}
