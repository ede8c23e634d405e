/*
 * Draws the Bollinger lines over the price chart and gives their legend values. Both read the
 * inner "Standard Deviation": its moving average is the middle line, and its own values are the
 * half-width.
 */
#include "bbindicator.h"

void BBIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("BB draw ", [&] {
        // Without a usable value scale for this rect, nothing is drawn.
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const Series &middle = mSTD->mMA->mValues;
        const Series &width = mSTD->mValues;
        const VisibleBars bars = visible(count, middle.size());
        // Slots before mPeriod are left undrawn.
        const auto from = static_cast<size_t>(mPeriod);
        strokeSeries(canvas, bars, *scale, middle, from, mColor);
        for (const double side : {1.0, -1.0}) {
            // Run once per side, this gives upper = middle + width and lower = middle - width at
            // each bar.
            strokeLine(canvas, bars, *scale, from, mColor, 1.0, [&](int64_t bar) -> std::optional<double> {
                return valueAt(middle, bar) + side * valueAt(width, bar);
            });
        }
    });
}

// The upper and lower values exist only when both the middle and the width have settled at the
// slot.
std::vector<Indicator::LegendValue> BBIndicator::legendValues(size_t slot) const {
    const auto from = static_cast<size_t>(std::max(mPeriod, 0));
    const std::optional<double> middle = settledAt(mSTD->mMA->mValues, from, slot);
    const std::optional<double> width = settledAt(mSTD->mValues, from, slot);
    const bool both = middle && width;
    return {{QStringLiteral("upper"), both ? std::optional(*middle + *width) : std::nullopt, mColor},
            {QStringLiteral("middle"), middle, mColor},
            {QStringLiteral("lower"), both ? std::optional(*middle - *width) : std::nullopt, mColor}};
}
