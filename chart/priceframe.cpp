/*
 * Copies a resolved ChartFrame's sizes, bar spacing, viewport and price scale into a PriceFrame,
 * then derives k so that the scale's span from lo to hi fills the price height.
 */
#include "priceframe.h"

#include "analysis/indicatorpainting.h"
#include "chart/chartframe.h"

PriceFrame priceFrameOf(const ChartFrame &frame) {
    const LabelMetrics metrics = labelMetrics();
    const BarDrawSize &size = frame.barSize;
    PriceFrame price;
    price.width = frame.chartWidth;
    price.height = frame.layout.priceHeight;
    price.fullHeight = frame.body.height();
    price.labelWidth = metrics.width;
    price.labelHeight = metrics.height;
    price.pixPerBar = size.mPixPerBar;
    price.wickOffset = size.mWickOffset;
    price.bodyWidth = size.mBodyWidth;
    price.leadX = frame.leadX();
    price.scale = frame.prices;
    price.first = frame.viewport.first;
    price.count = frame.viewport.count;
    price.lo = price.scale.lo;
    price.hi = price.scale.hi;
    // Along-scale values of 100 at lo and 130 at hi over a height of 300 give k = 10 pixels per
    // unit, so y at along 110 is 300 − 10 × 10 = 200.
    price.k = price.height / (price.scale.along(price.hi) - price.scale.along(price.lo));
    return price;
}
