#include "stdindicator.h"

void STDIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("STD draw ", [&] {
        drawLinesPanel(canvas, rect, count, static_cast<size_t>(mPeriod), {{&mValues, mColor}}, {.lastValue = true});
    });
}
