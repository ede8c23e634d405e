#pragma once

// Everything inside and beside the price area: the price and time grids with their labels, the
// last-price tag, the crosshair with its labels or the volume line, the name lines, the offline
// glyph, the candles and volume bars, the signal, analytics and pivot marks, the indicators that
// share the price scale, and the candlestick-pattern marks, in that order.

#include <QSizeF>

class QPainter;
struct ChartFrame;
struct ChartView;

// Which part of the chart a paint draws. A window keeps what lies under and over the crosshair as
// two images and, when only the crosshair moves, paints just the parts that follow it between and
// over them; the order within each part is that of a whole paint.
enum class ChartPass {
    All,            // everything, in order
    UnderCrosshair, // grids, labels, the last-price tag
    Crosshair,      // the crosshair with its labels and OHLC line, or the volume line
    OverCrosshair,  // name lines, offline glyph, bars, marks, indicators, pattern marks, panels
                    // (without their crosshair values)
    CrosshairOnTop, // the names of the patterns at the crosshair's bar, the panels' crosshair values
};

// Paints the frame's bars into its price area. Any failure is logged with "drawBars" and ends the
// painting of the price area for this frame; the caller paints the panels all the same.
void drawBars(QPainter &canvas, const ChartView &view, const ChartFrame &frame, ChartPass pass = ChartPass::All);
