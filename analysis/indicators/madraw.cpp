/*
 * Paints the moving average as a line on the price scale and gives the legend its value for a bar,
 * both treating slots before mPeriod as unsettled.
 */
#include "maindicator.h"

#include <algorithm>

void MAIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("MA draw ", [&] {
        if (const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices())) {
            strokeSeries(canvas, visible(count, mValues.size()), *scale, mValues, static_cast<size_t>(mPeriod), mColor);
        }
    });
}

std::vector<Indicator::LegendValue> MAIndicator::legendValues(size_t slot) const {
    return {{QString(), settledAt(mValues, static_cast<size_t>(std::max(mPeriod, 0)), slot), mColor}};
}
