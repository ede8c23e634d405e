#pragma once

// What the chart painter reads of a chart window besides its resolved frame, so that it paints
// without any widget: on a window's canvas, into an image for the export command, in tests and in
// benchmarks. Nothing here is written while painting.

#include "chart/drawing.h"

#include <QPointF>
#include <QString>

class ChartWindowSetting;
class Symbol;

struct ChartView {
    const ChartWindowSetting &setting;
    // Not const only because indicators remember the scale their labels were painted with.
    Symbol &symbol;
    QPointF tapPoint;   // the crosshair; (0, 0) when there is none
    QString statusText; // what the window waits for while it loads
    bool loading = false;
    bool fullInfo = false; // the symbol was just set: its name lines are shown
    DrawingView drawings{};
    double legendInset = 0.0; // the price area's legend lines start this far right (past the drawing tools)
};
