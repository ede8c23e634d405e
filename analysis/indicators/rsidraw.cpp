#include "rsiindicator.h"

#include <algorithm>

void RSIIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("RSI draw ",
                [&] { drawLinesPanel(canvas, rect, count, panelLines(), {.lastValue = true, .bRSI = true}); });
}

std::vector<Indicator::PanelLine> RSIIndicator::panelLines() const {
    // The first slot with a full window before it to smooth with.
    return {{&mValues, mColor, static_cast<size_t>(std::max(mPeriod, 0)) + 1}};
}
