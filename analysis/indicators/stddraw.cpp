#include "stdindicator.h"

#include <algorithm>

void STDIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("STD draw ", [&] { drawLinesPanel(canvas, rect, count, panelLines(), {.lastValue = true}); });
}

std::vector<Indicator::PanelLine> STDIndicator::panelLines() const {
    // Its window is full from slot mPeriod - 1; the line starts a slot later, as it always has.
    return {{&mValues, mColor, static_cast<size_t>(std::max(mPeriod, 0))}};
}
