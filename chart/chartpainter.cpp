#include "chartpainter.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "chart/barpainter.h"
#include "chart/chartgeometry.h"
#include "chart/chartwindowsetting.h"
#include "chart/textstyle.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/translations.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A jump to a signal shows this many bars before it.
constexpr int64_t BARS_BEFORE_SIGNAL = 6;

} // namespace

ChartPainter::ChartPainter(ChartView view)
    : mView(std::move(view)) {}

void ChartPainter::paint(QPainter &canvas, QSizeF size, ChartPass pass) {
    if (appData.mSymsName.isEmpty()) {
        return;
    }
    Symbol &symbol = mView.symbol;
    const double w = size.width();
    const double h = size.height();
    const bool noBars = symbol.mT1Bars.empty();
    const bool updating = symbol.mUpdaterScheduler && !symbol.mUpdaterScheduler->isCompleted();
    const bool all = pass == ChartPass::All;
    if ((noBars || mView.loading || updating) && (all || pass == ChartPass::UnderCrosshair)) {
        const ChartPalette &palette = chartPalette();
        const TextStyle status(palette.textFont(palette.mStatusSize), palette.mText);
        status.drawCentred(canvas, w / 2.0, h / 2.0,
                           noBars && !mView.loading ? text(u"msg", u"no_data") : mView.statusText);
    }
    if (noBars) {
        return;
    }
    const LabelMetrics labels = labelMetrics();
    const std::vector<Indicator *> indicators = indicatorsOf(symbol.mIndicators);
    std::vector<Indicator *> panels;
    std::copy_if(indicators.begin(), indicators.end(), std::back_inserter(panels),
                 [](const Indicator *indicator) { return indicator->mEnabled && !indicator->usePriceWindow(); });
    const BodyLayout layout = layoutBody(h, static_cast<int>(panels.size()), labels.height, mView.setting.hBarsRatio);

    const double width = w - labels.width;
    const BarDrawSize &preset = appData.mBARDRAWSZ[static_cast<size_t>(
        std::clamp(mView.setting.barDrawSzIdx, 0, static_cast<int>(appData.mBARDRAWSZ.size()) - 1))];
    const int fit = fitBars(width, preset.mPixPerBar);

    const std::vector<Bar> &bars = symbol.getDrawBars();
    if (bars.empty()) {
        return;
    }
    if (all || pass == ChartPass::UnderCrosshair) {
        jumpToSignal(bars, fit);
    }
    const Viewport viewport = resolveViewport(symbol.mDrawBarIdx, symbol.mLive, static_cast<int64_t>(bars.size()), fit);
    symbol.mDrawBarIdx = viewport.first;

    drawBars(canvas, mView, QSizeF(width, layout.priceHeight), viewport.count, h, pass);
    if (pass == ChartPass::CrosshairOnTop) {
        // The panels themselves lie in the kept picture, painted with the data of this paint.
        for (const Indicator *panel : panels) {
            panel->drawCursorLabel(canvas);
        }
        return;
    }
    if (!all && pass != ChartPass::OverCrosshair) {
        return;
    }
    for (size_t m = 0; m < panels.size(); ++m) {
        const double top = layout.priceHeight + static_cast<double>(m) * layout.panelHeight;
        panels[m]->draw(canvas, QRectF(0.0, top, width, layout.panelHeight), viewport.count);
        if (all) {
            panels[m]->drawCursorLabel(canvas);
        }
    }
}

void ChartPainter::jumpToSignal(const std::vector<Bar> &bars, int fit) {
    Symbol &symbol = mView.symbol;
    const std::optional<SigInfo> &signal = symbol.mSigToShow;
    if (!signal || signal->timeframe != mView.setting.tf || !signal->ready) {
        return;
    }
    const int64_t target = dt::minuteStart(signal->datetime);
    if (dt::minuteStart(bars.front().mDateTime) < target) {
        const auto at = std::find_if(bars.begin(), bars.end(),
                                     [target](const Bar &bar) { return dt::minuteStart(bar.mDateTime) >= target; });
        if (at != bars.end()) {
            // A signal among the newest bars shows the newest screen, not a chart empty on the right.
            const int64_t newest = std::max<int64_t>(0, static_cast<int64_t>(bars.size()) - fit);
            symbol.mDrawBarIdx = std::clamp<int64_t>((at - bars.begin()) - BARS_BEFORE_SIGNAL, 0, newest);
            if (mView.resetGoLiveCounter) {
                mView.resetGoLiveCounter();
            }
            symbol.mLive = false;
        }
    }
    symbol.mSigToShow.reset();
}
