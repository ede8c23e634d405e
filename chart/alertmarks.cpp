#include "chart/alertmarks.h"

#include "analysis/chartpalette.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr char32_t BELL_GLYPH = 0xE7F4; // "notifications" of the icon font
constexpr int BELL_SIZE = 14;
// How near (in pixels) a press must come to a line or a bell to take it.
constexpr double GRAB_DISTANCE = 4.0;

QColor markColour(const AlertMark &mark) {
    return QColor::fromRgba(mark.mEnabled ? chartPalette().mPatternNames : chartPalette().mNeutral);
}

bool inPriceArea(const ChartFrame &frame, double y) {
    return y >= 0 && y <= frame.layout.priceHeight;
}

} // namespace

ChartAlertHooks &chartAlertHooks() {
    static ChartAlertHooks hooks;
    return hooks;
}

std::optional<double> framePriceAt(const ChartFrame &frame, double y) {
    const PriceScale &scale = frame.prices;
    const double span = scale.along(scale.hi) - scale.along(scale.lo);
    if (!frame.drawable || !inPriceArea(frame, y) || !(span > 0) || frame.layout.priceHeight <= 0) {
        return std::nullopt;
    }
    return scale.priceAt(scale.along(scale.lo) + (frame.layout.priceHeight - y) / frame.layout.priceHeight * span);
}

double frameY(const ChartFrame &frame, double price) {
    const PriceScale &scale = frame.prices;
    const double span = scale.along(scale.hi) - scale.along(scale.lo);
    if (!(span > 0)) {
        return -1;
    }
    return frame.layout.priceHeight - (scale.along(price) - scale.along(scale.lo)) / span * frame.layout.priceHeight;
}

std::optional<AlertMark> alertMarkAt(const ChartFrame &frame, const std::vector<AlertMark> &marks, QPointF pos) {
    for (const AlertMark &mark : marks) {
        const double y = frameY(frame, mark.mPrice);
        if (frame.drawable && inPriceArea(frame, y) && std::abs(pos.y() - y) <= GRAB_DISTANCE + BELL_SIZE / 2.0 &&
            (pos.x() >= frame.chartWidth || std::abs(pos.y() - y) <= GRAB_DISTANCE)) {
            return mark;
        }
    }
    return std::nullopt;
}

void drawAlertMarks(QPainter &canvas, const ChartFrame &frame, const std::vector<AlertMark> &marks) {
    if (!frame.drawable) {
        return;
    }
    canvas.save();
    const QString bell = QString::fromUcs4(&BELL_GLYPH, 1);
    canvas.setFont(chartPalette().iconFont(BELL_SIZE));
    for (const AlertMark &mark : marks) {
        const double y = frameY(frame, mark.mPrice);
        if (!inPriceArea(frame, y)) {
            continue;
        }
        QPen pen(markColour(mark), 1, Qt::DashLine);
        canvas.setPen(pen);
        canvas.drawLine(QPointF(0, std::round(y) + 0.5), QPointF(frame.chartWidth, std::round(y) + 0.5));
        const QRectF box(frame.chartWidth + 1, y - BELL_SIZE / 2.0, BELL_SIZE, BELL_SIZE);
        canvas.drawText(box, Qt::AlignCenter, bell);
    }
    canvas.restore();
}
