#include "momentumindicator.h"

#include <algorithm>

void MomentumIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("Momentum draw ", [&] {
        const size_t barCount = getBars().size();
        // The values exist only while painting, for the visible bars.
        Series values(barCount, EMPTY_SLOT);
        const VisibleBars bars = visible(count, barCount);
        for (int i = 0; i < bars.count; ++i) {
            const auto bar = static_cast<size_t>(bars.first + i);
            values[bar] = valueOf(bar).value_or(EMPTY_SLOT);
        }
        const bool labelled = barCount > 0 && mPeriod < count;
        drawLinesPanel(canvas, rect, count, {{&values, mColor, static_cast<size_t>(std::max(mPeriod, 0))}},
                       {.lastValue = true, .bZeroLine = true, .shown = labelled});
    });
}
