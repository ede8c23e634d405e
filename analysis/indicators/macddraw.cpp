#include "analysis/chartpalette.h"
#include "macdindicator.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The signal is seeded with the histogram's first slots, so the warm-up stays in it with a
// weight that shrinks by 1 - k a slot; past a period the weight is still large enough to set the
// panel's scale. It counts as settled once that weight is below this.
constexpr double SIGNAL_WARM_UP_WEIGHT = 0.001;

} // namespace

size_t MACDIndicator::signalWarmUp(int period) {
    const double keep = 1.0 - 2.0 / (std::max(period, 1) + 1.0);
    if (keep <= 0.0) {
        return 1;
    }
    return std::max<size_t>(1, static_cast<size_t>(std::ceil(std::log(SIGNAL_WARM_UP_WEIGHT) / std::log(keep))));
}

void MACDIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("MACD draw ", [&] {
        const VisibleBars bars = visible(count, mMACD.size());
        if (bars.count == 0) {
            return;
        }
        const std::vector<PanelLine> lines = panelLines();
        const PanelLine &histogram = lines[0];
        const PanelLine &signal = lines[1];
        std::pair<double, double> range = visibleRange(bars, histogram.from, {histogram.series});
        const auto [low, high] = visibleRange(bars, signal.from, {signal.series});
        range = {std::min(range.first, low), std::max(range.second, high)};
        const std::optional<ValueScale> scale = panelScale(rect, range);
        if (!scale) {
            return;
        }
        // The histogram grows from the zero line, or from the edge nearer to zero when every
        // value lies on one side of it.
        const double zero =
            std::max(rect.top(), rect.bottom() + std::min(scale->lo, 0.0) * rect.height() / (scale->hi - scale->lo));
        const int64_t firstSegment = std::max<int64_t>(0, static_cast<int64_t>(histogram.from) - bars.first);
        for (int64_t i = firstSegment; i + 1 < bars.count; ++i) {
            const double x = barX(static_cast<int>(i)) + getPixPerBar();
            verticalLine(canvas, x, scale->y(valueAt(mMACD, bars.first + i + 1)), zero, histogram.colour);
        }
        strokeSeries(canvas, bars, *scale, mSignal, signal.from, signal.colour);
        drawLabel(canvas, rect, scale->lo, scale->hi, std::nullopt, false, true);
    });
}

std::vector<Indicator::PanelLine> MACDIndicator::panelLines() const {
    // Each average is seeded at the slot after its first period: up to the slower one's seed the
    // histogram holds zeros or the faster average alone, an amount the size of the price.
    const auto settled = static_cast<size_t>(std::max({mFastPeriod, mSlowPeriod, 0}));
    return {{&mMACD, mMACDColor, settled}, {&mSignal, mSignalColor, settled + signalWarmUp(mPeriod) - 1}};
}

// The MACD, its signal and their difference (the distance the histogram has to the signal line).
std::vector<Indicator::LegendValue> MACDIndicator::legendValues(size_t slot) const {
    const std::vector<PanelLine> lines = panelLines();
    const std::optional<double> macd = settledAt(mMACD, lines[0].from, slot);
    const std::optional<double> signal = settledAt(mSignal, lines[1].from, slot);
    return {{QStringLiteral("MACD"), macd, mMACDColor},
            {QStringLiteral("signal"), signal, mSignalColor},
            {QStringLiteral("histogram"), macd && signal ? std::optional(*macd - *signal) : std::nullopt, mMACDColor}};
}
