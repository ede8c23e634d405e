#include "stindicator.h"

void STIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("ST draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const std::vector<Bar> &bars = getBars();
        const VisibleBars shown = visible(count, mValues.size());
        // Support (the line at or below the close at both ends of a segment) in the up colour,
        // resistance (above it at both ends) in the down colour; a segment across a change of side
        // belongs to neither and is not drawn.
        for (const bool support : {true, false}) {
            strokeLine(canvas, shown, *scale, 0, support ? mColor : mDownColor, 2.0,
                       [&](int64_t bar) -> std::optional<double> {
                           const auto slot = static_cast<size_t>(bar);
                           if (!hasValue(mValues[slot])) {
                               return std::nullopt;
                           }
                           const bool below = mValues[slot] <= bars.at(slot).mClose;
                           return below == support ? std::optional<double>(mValues[slot]) : std::nullopt;
                       });
        }
    });
}

// In the colour of the side the line is on at that bar, as the line is drawn.
std::vector<Indicator::LegendValue> STIndicator::legendValues(size_t slot) const {
    const std::vector<Bar> &bars = getBars();
    const std::optional<double> value = settledAt(mValues, 0, slot);
    const bool support = value && slot < bars.size() && *value <= bars[slot].mClose;
    return {{QString(), value, support ? mColor : mDownColor}};
}
