#include "envelopesindicator.h"

void EnvelopesIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("Envelopes draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const Series &middle = mMAIdc->mValues;
        const VisibleBars bars = visible(count, middle.size());
        const auto from = static_cast<size_t>(mMAIdc->mPeriod);
        strokeSeries(canvas, bars, *scale, middle, from, mMAIdc->mColor);
        for (const double side : {1.0, -1.0}) {
            strokeLine(canvas, bars, *scale, from, mColor, 1.0, [&](int64_t bar) -> std::optional<double> {
                const double value = valueAt(middle, bar);
                return value + side * value * mDeviation / 100.0;
            });
        }
    });
}
