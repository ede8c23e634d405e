#include "adxindicator.h"
#include "analysis/chartpalette.h"
#include "core/appdata.h"

#include <QPainter>

#include <algorithm>

namespace {

// The one account that sees the ADX's turning marks.
const QString MARKS_USER = QStringLiteral("10");

// Marks start after the first 20 bars, where the ADX is still settling.
constexpr int64_t FIRST_MARKED_BAR = 21;

} // namespace

void ADXIndicator::draw(QPainter &canvas, const QRectF &rect, int count, double fMin, double fMax) {
    Indicator::draw(canvas, rect, count, fMin, fMax);
    guardedDraw("ADX draw ", [&] {
        const std::vector<PanelLine> lines = panelLines();
        const size_t from = lines.front().from;
        drawLinesPanel(canvas, rect, count, lines, {.bZeroLine = true});
        if (appData.mUserId != MARKS_USER) {
            return;
        }
        const VisibleBars bars = visible(count, mADX.size());
        for (int i = 0; i + 1 < bars.count; ++i) {
            const int64_t m = bars.first + i;
            if (m < static_cast<int64_t>(from) || m < FIRST_MARKED_BAR) {
                continue;
            }
            const double adx = valueAt(mADX, m);
            if (valueAt(mADX, m + 1) > adx && valueAt(mADX, m - 1) > adx) {
                verticalLine(canvas, barX(i), rect.top(), rect.bottom(), chartPalette().mLevelLine);
            }
        }
    });
}

std::vector<Indicator::PanelLine> ADXIndicator::panelLines() const {
    // The directional sums hold a full period of moves from slot mPeriod on; the ADX, their
    // average spread, needs a period of such spreads more.
    const auto period = static_cast<size_t>(std::max(mPeriod, 1));
    return {{&mADX, mColor, 2 * period - 1}, {&mPlusDI, mPlusDIColor, period}, {&mMinusDI, mMinusDIColor, period}};
}
