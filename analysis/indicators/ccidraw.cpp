#include "cciindicator.h"

#include <algorithm>

void CCIIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("CCI draw ", [&] { drawLinesPanel(canvas, rect, count, panelLines(), {.lastValue = true}); });
}

std::vector<Indicator::PanelLine> CCIIndicator::panelLines() const {
    // The index has a full window from slot mPeriod - 1 on; the slots before it count as 0.0 in
    // the 3-bar average, which is settled two slots later.
    return {{&mSmoothed, mColor, static_cast<size_t>(std::max(mPeriod, 1)) + 1}};
}
