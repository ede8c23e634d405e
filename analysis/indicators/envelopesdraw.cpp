/*
 * Draws the moving average and its two percentage envelopes over the price chart, and gives their
 * legend values. The middle line and its colour come from the inner moving average, and the
 * envelopes use this indicator's colour and mDeviation.
 */
#include "envelopesindicator.h"

void EnvelopesIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("Envelopes draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const Series &middle = mMAIdc->mValues;
        const VisibleBars bars = visible(count, middle.size());
        // The start of the lines comes from the inner average's period, not from this indicator's
        // own.
        const auto from = static_cast<size_t>(mMAIdc->mPeriod);
        strokeSeries(canvas, bars, *scale, middle, from, mMAIdc->mColor);
        for (const double side : {1.0, -1.0}) {
            strokeLine(canvas, bars, *scale, from, mColor, 1.0, [&](int64_t bar) -> std::optional<double> {
                const double value = valueAt(middle, bar);
                // For example, a middle of 100 with mDeviation 0.5 gives 100.5 above and 99.5
                // below.
                return value + side * value * mDeviation / 100.0;
            });
        }
    });
}

// The upper and lower values exist only when the middle has settled at the slot.
std::vector<Indicator::LegendValue> EnvelopesIndicator::legendValues(size_t slot) const {
    const std::optional<double> middle =
        settledAt(mMAIdc->mValues, static_cast<size_t>(std::max(mMAIdc->mPeriod, 0)), slot);
    const auto side = [&](double sign) -> std::optional<double> {
        return middle ? std::optional(*middle + sign * *middle * mDeviation / 100.0) : std::nullopt;
    };
    return {{QStringLiteral("upper"), side(1.0), mColor},
            {QStringLiteral("middle"), middle, mMAIdc->mColor},
            {QStringLiteral("lower"), side(-1.0), mColor}};
}
