#include "stochoscindicator.h"

#include <algorithm>

void StochOscIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("Stoch draw ", [&] { drawLinesPanel(canvas, rect, count, panelLines(), {}); });
}

std::vector<Indicator::PanelLine> StochOscIndicator::panelLines() const {
    // The raw values of the first mKPeriod slots count as 0.0 (a window of one bar has none such);
    // %K averages mDPeriod raw values and %D as many of %K.
    const auto kLength = static_cast<size_t>(std::max(mKPeriod, 1));
    const auto dLength = static_cast<size_t>(std::max(mDPeriod, 1));
    const size_t rawFrom = kLength > 1 ? kLength : 0;
    const size_t kFrom = rawFrom + dLength - 1;
    return {{&mK, mColor, kFrom}, {&mD, mSignalColor, kFrom + dLength - 1}};
}
