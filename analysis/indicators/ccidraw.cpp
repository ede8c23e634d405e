#include "cciindicator.h"

void CCIIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("CCI draw ", [&] {
        drawLinesPanel(canvas, rect, count, static_cast<size_t>(mPeriod), {{&mSmoothed, mColor}}, {.lastValue = true});
    });
}
