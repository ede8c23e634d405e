#include "maindicator.h"

void MAIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("MA draw ", [&] {
        if (const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices())) {
            strokeSeries(canvas, visible(count, mValues.size()), *scale, mValues, static_cast<size_t>(mPeriod), mColor);
        }
    });
}
