#include "analysis/chartpalette.h"
#include "levelsindicator.h"

#include <QPainter>

namespace {
// The level ticks reach this far into the price area from its right edge.
constexpr double TICK_LENGTH = 12.0;
} // namespace

void LevelsIndicator::draw(QPainter &canvas, const QRectF &rect, int /*count*/, double fMin, double fMax) {
    guardedDraw("Levels draw ", [&] {
        const std::optional<ValueScale> scale = overlayScale(rect, fMin, fMax, logPrices());
        if (!scale || mLevels.empty()) {
            return;
        }
        canvas.setPen(QPen(QColor::fromRgba(chartPalette().lineColour(mColor)), 1.5));
        for (const double level : mLevels) {
            const double y = scale->y(level);
            canvas.drawLine(QPointF(rect.right() - TICK_LENGTH, y), QPointF(rect.right(), y));
        }
    });
}

// The levels belong to the timeframe, not to a bar: every bar shows the same ones.
std::vector<Indicator::LegendValue> LevelsIndicator::legendValues(size_t /*slot*/) const {
    std::vector<LegendValue> values;
    for (size_t k = 0; k < mLevels.size(); ++k) {
        values.push_back({QString::number(k + 1), mLevels[k], mColor});
    }
    return values;
}
