#pragma once

// Paints the body of a chart window: the price area with everything in and beside it, the
// indicator panels under it and the label strip at the bottom. It reads the window through a
// ChartView and paints on any QPainter, so a window, an exported image, a test and a benchmark
// paint alike.

#include "chart/barpainter.h"
#include "chart/chartview.h"

#include <QSizeF>

#include <vector>

class QPainter;
struct Bar;

class ChartPainter {
public:
    explicit ChartPainter(ChartView view);

    // Paints a body of size (w, h) in logical pixels, or one part of it (see ChartLayers).
    void paint(QPainter &canvas, QSizeF size, ChartPass pass = ChartPass::All);

private:
    // Scrolls to the signal the window was asked to show, once its history reaches back to it.
    void jumpToSignal(const std::vector<Bar> &bars, int fit);

    ChartView mView;
};
