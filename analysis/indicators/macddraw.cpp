#include "analysis/chartpalette.h"
#include "macdindicator.h"

#include <QPainter>

#include <algorithm>
#include <limits>

void MACDIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("MACD draw ", [&] {
        const VisibleBars bars = visible(count, mMACD.size());
        if (bars.count == 0) {
            return;
        }
        // Before the slow period the histogram holds the fast average alone: nothing of it is
        // painted or scaled.
        const auto from = static_cast<size_t>(mSlowPeriod);
        const auto [low, high] = visibleRange(bars, from, {&mMACD, &mSignal});
        const std::optional<ValueScale> scale = panelScale(rect, {low, high});
        if (!scale) {
            return;
        }
        // The histogram grows from the zero line, or from the edge nearer to zero when every
        // value lies on one side of it.
        const double zero =
            std::max(rect.top(), rect.bottom() + std::min(scale->lo, 0.0) * rect.height() / (scale->hi - scale->lo));
        const int64_t firstSegment = std::max<int64_t>(0, static_cast<int64_t>(from) - bars.first);
        for (int64_t i = firstSegment; i + 1 < bars.count; ++i) {
            const double x = barX(static_cast<int>(i)) + getPixPerBar();
            verticalLine(canvas, x, scale->y(valueAt(mMACD, bars.first + i + 1)), zero, mMACDColor);
        }
        strokeSeries(canvas, bars, *scale, mSignal, from, mSignalColor);
        drawLabel(canvas, rect, scale->lo, scale->hi, std::nullopt, false, true);
    });
}
