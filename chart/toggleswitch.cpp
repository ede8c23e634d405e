#include "toggleswitch.h"

#include <QPainter>

namespace {

constexpr int WIDTH = 46;
constexpr int HEIGHT = 28;
constexpr double TRACK_HEIGHT = 14.0;
constexpr double THUMB_RADIUS = 10.0;

constexpr QRgb GREEN = 0xFF4CAF50;              // the active thumb
constexpr QRgb LIGHT_GREEN_ACCENT = 0xFFB2FF59; // the active track
constexpr QRgb OFF_THUMB = 0xFFFAFAFA;
constexpr QRgb OFF_TRACK = 0xFF9E9E9E;
constexpr QRgb THUMB_EDGE = 0x40000000;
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
        canvas.setOpacity(DISABLED_OPACITY);
    }
    const QRectF area(0.0, 0.0, width(), height());
    const double centreY = area.center().y();
    const QRectF track(THUMB_RADIUS / 2, centreY - TRACK_HEIGHT / 2, area.width() - THUMB_RADIUS, TRACK_HEIGHT);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(QColor::fromRgba(isChecked() ? LIGHT_GREEN_ACCENT : OFF_TRACK));
    canvas.drawRoundedRect(track, TRACK_HEIGHT / 2, TRACK_HEIGHT / 2);
    const double thumbX = isChecked() ? area.right() - THUMB_RADIUS - 1.0 : THUMB_RADIUS + 1.0;
    canvas.setPen(QPen(QColor::fromRgba(THUMB_EDGE), 1.0));
    canvas.setBrush(QColor::fromRgba(isChecked() ? GREEN : OFF_THUMB));
    canvas.drawEllipse(QPointF(thumbX, centreY), THUMB_RADIUS, THUMB_RADIUS);
    if (hasFocus()) {
        canvas.setPen(QPen(QColor::fromRgba(GREEN), 1.0, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), HEIGHT / 2.0, HEIGHT / 2.0);
    }
}
