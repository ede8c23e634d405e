/*
 * Paints momentum in its own panel from values computed on the fly for the visible bars only,
 * since the indicator keeps no series; the legend asks valueOf for one bar.
 */
#include "momentumindicator.h"

#include <algorithm>

void MomentumIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("Momentum draw ", [&] {
        const size_t barCount = getBars().size();
        // The values exist only while painting, for the visible bars.
        Series values(barCount, EMPTY_SLOT);
        const VisibleBars bars = visible(count, barCount);
        if (bars.count > 0) {
            const auto first = static_cast<size_t>(bars.first);
            fillValues(values, first, first + static_cast<size_t>(bars.count));
        }
        // The last-value label shows only when there are bars and the period is shorter than the
        // bars in view.
        const bool labelled = barCount > 0 && mPeriod < count;
        drawLinesPanel(canvas, rect, count, {{&values, mColor, static_cast<size_t>(std::max(mPeriod, 0))}},
                       {.lastValue = true, .bZeroLine = true, .shown = labelled});
    });
}

std::vector<Indicator::LegendValue> MomentumIndicator::legendValues(size_t slot) const {
    return {{QString(), valueOf(slot), mColor}};
}
