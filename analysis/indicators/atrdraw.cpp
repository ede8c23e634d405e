#include "atrindicator.h"

#include <algorithm>

void ATRIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("ATR draw ", [&] { drawLinesPanel(canvas, rect, count, panelLines(), {.lastValue = true}); });
}

std::vector<Indicator::PanelLine> ATRIndicator::panelLines() const {
    // The running average has taken in a period of true ranges at slot mPeriod; the 3-bar
    // average of it is settled two slots later.
    return {{&mSmoothed, mColor, static_cast<size_t>(std::max(mPeriod, 0)) + 2}};
}
