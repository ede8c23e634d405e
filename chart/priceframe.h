#pragma once

// The geometry of one paint of the price area: its size, the bars in view and the price scale.

#include "analysis/indicatorpainting.h"
#include "chart/chartframe.h"
#include "chart/chartgeometry.h"

#include <cstdint>

struct ChartFrame;

struct PriceFrame {
    double width = 0.0;      // W: the price area and the panels end here; the label column follows
    double height = 0.0;     // H: the price area's height
    double fullHeight = 0.0; // h: the body's height, label strip included
    double labelWidth = 0.0;
    double labelHeight = 0.0;
    double pixPerBar = 0.0;
    double wickOffset = 0.0;
    double bodyWidth = 0.0;
    double leadX = 0.0; // where the first drawn bar starts: right of empty slots for a short series
    int64_t first = 0;  // the first drawn bar
    int count = 0;      // how many are drawn
    double lo = 0.0;    // the price at the bottom edge
    double hi = 0.0;    // the price at the top edge
    double k = 0.0;     // pixels per unit along the scale
    PriceScale scale;   // how prices map: linearly or by their logarithm

    [[nodiscard]] double y(double price) const { return height - (scale.along(price) - scale.along(lo)) * k; }

    [[nodiscard]] double price(double yPos) const { return scale.priceAt(scale.along(lo) + (height - yPos) / k); }

    // The left edge of drawn bar i, and its wick.
    [[nodiscard]] double left(int i) const { return leadX + i * pixPerBar; }

    [[nodiscard]] double wick(int i) const { return leadX + i * pixPerBar + wickOffset; }
};

// The price area of a resolved frame, as the painter and the drawings' hit-tests read it.
PriceFrame priceFrameOf(const ChartFrame &frame);
