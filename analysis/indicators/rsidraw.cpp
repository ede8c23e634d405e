#include "rsiindicator.h"

void RSIIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("RSI draw ", [&] {
        drawLinesPanel(canvas, rect, count, static_cast<size_t>(mPeriod) + 1, {{&mValues, mColor}},
                       {.lastValue = true, .bRSI = true});
    });
}
