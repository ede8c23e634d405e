#pragma once

// One paint's geometry as the chart's model resolved it after the last change: the split of the
// body, the bar size and the bars in view. The painter reads it and writes nothing back, so two
// paints of one frame give the same picture.

#include "chart/chartgeometry.h"
#include "core/marketrecords.h"

#include <QPointF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

struct ChartFrame {
    QSizeF body;           // the body it was resolved for (w, h)
    bool drawable = false; // there are bars to draw: names known, bars present
    BodyLayout layout;     // price area and panels
    double chartWidth = 0; // W: the price area and the panels end here
    BarDrawSize barSize;   // pixels per bar, wick offset, candle body width
    Viewport viewport;     // the first drawn bar and how many are drawn
    PriceScale prices;     // the price range of the price area and how it maps

    // Where the first drawn bar starts: a short series lies at the right, after empty slots.
    [[nodiscard]] double leadX() const { return viewport.lead * barSize.mPixPerBar; }

    // The drawn index (0 = the first drawn bar) of the crosshair at tap among barCount bars: none
    // without a crosshair (x at or left of 1) or off the bars. The slot just right of the newest
    // bar still counts, as it shows the newest bar.
    [[nodiscard]] std::optional<int> crosshairSlot(QPointF tap, int64_t barCount) const {
        if (tap.x() <= 1.0 || !(barSize.mPixPerBar > 0.0)) {
            return std::nullopt;
        }
        const auto j = static_cast<int>(std::lround((tap.x() - leadX()) / barSize.mPixPerBar));
        const int64_t index = viewport.first + j;
        if (index < 0 || index > barCount) {
            return std::nullopt;
        }
        return j;
    }

    // The bar every legend and the data window read: the crosshair's bar, or without a crosshair
    // the newest bar; none when there are no bars or the crosshair is off them.
    [[nodiscard]] std::optional<int64_t> legendBar(QPointF tap, int64_t barCount) const {
        if (barCount <= 0) {
            return std::nullopt;
        }
        if (tap.x() <= 1.0) {
            return barCount - 1;
        }
        const std::optional<int> slot = crosshairSlot(tap, barCount);
        if (!slot) {
            return std::nullopt;
        }
        return std::min<int64_t>(viewport.first + *slot, barCount - 1);
    }
};
