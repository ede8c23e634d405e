/*
 * Paints one chart body from a ChartView and a resolved ChartFrame, either all at once
 * (ChartPass::All) or as one layer of the split that ChartLayers uses. A status message is painted
 * first. Bars are then drawn for every pass, while indicator panels, cursor labels and legends go
 * only to the passes they belong to. It reads the view and frame and changes neither.
 */
#include "chartpainter.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "chart/barpainter.h"
#include "chart/legends.h"
#include "chart/textstyle.h"
#include "core/appdata.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/translations.h"

#include <QPainter>

#include <algorithm>

ChartPainter::ChartPainter(ChartView view, const ChartFrame &frame)
    : mView(std::move(view))
    , mFrame(frame) {}

void ChartPainter::paint(QPainter &canvas, ChartPass pass) const {
    // With an empty symbols name nothing at all is painted, not even the status message.
    if (appData.mSymsName.isEmpty()) {
        return;
    }
    const Symbol &symbol = mView.symbol;
    const double w = mFrame.body.width();
    const double h = mFrame.body.height();
    const bool noBars = symbol.mT1Bars.empty();
    const bool updating = symbol.mUpdaterScheduler && !symbol.mUpdaterScheduler->isCompleted();
    const bool all = pass == ChartPass::All;
    // The status appears in the All and UnderCrosshair passes; it reads no_data only when there
    // are no bars and nothing is loading, otherwise it is the view's own status text.
    if ((noBars || mView.loading || updating) && (all || pass == ChartPass::UnderCrosshair)) {
        const ChartPalette &palette = chartPalette();
        const TextStyle status(palette.textFont(palette.mStatusSize), palette.mText);
        status.drawCentred(canvas, w / 2.0, h / 2.0,
                           noBars && !mView.loading ? text(u"msg", u"no_data") : mView.statusText);
    }
    // Without a drawable frame only the status is painted.
    if (!mFrame.drawable) {
        return;
    }
    const std::vector<Indicator *> indicators = indicatorsOf(symbol.mIndicators);
    std::vector<Indicator *> panels;
    // Panels are the enabled indicators that do not share the price area, stacked below it in the
    // order indicatorsOf returns them.
    std::copy_if(indicators.begin(), indicators.end(), std::back_inserter(panels),
                 [](const Indicator *indicator) { return indicator->mEnabled && !indicator->usePriceWindow(); });
    const BodyLayout &layout = mFrame.layout;
    const double width = mFrame.chartWidth;
    const int count = mFrame.viewport.count;

    drawBars(canvas, mView, mFrame, pass);
    if (pass == ChartPass::CrosshairOnTop) {
        // The panels themselves lie in the kept picture, painted with the data of this paint.
        for (const Indicator *panel : panels) {
            panel->drawCursorLabel(canvas);
        }
        paintLegends(canvas, layoutLegends(mView, mFrame));
        return;
    }
    // The Crosshair and UnderCrosshair passes end after the bars.
    if (!all && pass != ChartPass::OverCrosshair) {
        return;
    }
    for (size_t m = 0; m < panels.size(); ++m) {
        // For example, with priceHeight 300 and panelHeight 100, panel 1 starts at y 400.
        const double top = layout.priceHeight + static_cast<double>(m) * layout.panelHeight;
        panels[m]->draw(canvas, QRectF(0.0, top, width, layout.panelHeight), count);
        // In a layered paint the cursor labels and legends come from the CrosshairOnTop pass
        // instead.
        if (all) {
            panels[m]->drawCursorLabel(canvas);
        }
    }
    if (all) {
        paintLegends(canvas, layoutLegends(mView, mFrame));
    }
}
