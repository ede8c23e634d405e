#include "stochoscindicator.h"

#include <algorithm>

void StochOscIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("Stoch draw ", [&] {
        drawLinesPanel(canvas, rect, count, static_cast<size_t>(std::max(mKPeriod, mDPeriod)),
                       {{&mK, mColor}, {&mD, mSignalColor}}, {});
    });
}
