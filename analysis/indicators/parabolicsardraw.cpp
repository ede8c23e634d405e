/*
 * Paints the Parabolic SAR as small antialiased dots on the price scale, one per visible bar,
 * gathered into one path and filled at once; the legend reports a bar's value from slot 1 on.
 */
#include "parabolicsarindicator.h"

#include <QPainter>
#include <QPainterPath>

void ParabolicSARIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    guardedDraw("Parabolic SAR draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale) {
            return;
        }
        const VisibleBars bars = visible(count, mValues.size());
        QPainterPath dots;
        const auto fill = [&] {
            const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
            // Antialiasing is switched on for the fill, and the caller's setting is restored
            // afterwards.
            canvas.setRenderHint(QPainter::Antialiasing, true);
            canvas.fillPath(dots, QColor::fromRgba(mColor));
            canvas.setRenderHint(QPainter::Antialiasing, antialiased);
        };
        try {
            // The last visible bar gets no dot, as a line would end there.
            for (int i = 0; i + 1 < bars.count; ++i) {
                const int64_t bar = bars.first + i;
                // Slot 0 comes from the first bar alone and gets no dot.
                if (bar < 1) {
                    continue;
                }
                const double x = barX(i);
                const double y = scale->y(valueAt(mValues, bar));
                dots.addEllipse(QRectF(x - 1.0, y - 1.0, 2.0, 2.0));
            }
        } catch (const MissingValue &) {
            fill();
            throw;
        }
        fill();
    });
}

std::vector<Indicator::LegendValue> ParabolicSARIndicator::legendValues(size_t slot) const {
    return {{QString(), settledAt(mValues, 1, slot), mColor}};
}
