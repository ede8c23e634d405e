#include "atrindicator.h"

void ATRIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("ATR draw ", [&] {
        drawLinesPanel(canvas, rect, count, static_cast<size_t>(mPeriod), {{&mSmoothed, mColor}}, {.lastValue = true});
    });
}
