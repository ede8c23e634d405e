#pragma once

// One paint's geometry as the chart's model resolved it after the last change: the split of the
// body, the bar size and the bars in view. The painter reads it and writes nothing back, so two
// paints of one frame give the same picture.

#include "chart/chartgeometry.h"
#include "core/marketrecords.h"

#include <QSizeF>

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
};
