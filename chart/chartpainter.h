#pragma once

// Paints the body of a chart window: the price area with everything in and beside it, the
// indicator panels under it and the label strip at the bottom. It reads the window through a
// ChartView and the frame its model resolved (ChartSession), writes nothing back, and paints on
// any QPainter, so a window, an exported image, a test and a benchmark paint alike.

#include "chart/barpainter.h"
#include "chart/chartframe.h"
#include "chart/chartview.h"

class QPainter;

class ChartPainter {
public:
    ChartPainter(ChartView view, const ChartFrame &frame);

    // Paints the frame's body, or one part of it (see ChartLayers).
    void paint(QPainter &canvas, ChartPass pass = ChartPass::All) const;

private:
    ChartView mView;
    const ChartFrame &mFrame;
};
