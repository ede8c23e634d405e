#pragma once

// What the chart painter reads of a chart window, so that it paints without any widget: on a
// window's canvas, into an image for the export command, in tests and in benchmarks.

#include <QPointF>
#include <QString>

#include <functional>

class ChartWindowSetting;
class Symbol;

struct ChartView {
    // The window's setting: the painter writes back the price-area ratio of an automatic layout
    // and corrects a table offset outside [0, 1].
    ChartWindowSetting &setting;
    // The window's symbol: the painter resolves the viewport into mDrawBarIdx and mLive.
    Symbol &symbol;
    QPointF tapPoint;   // the crosshair; (0, 0) when there is none
    QString statusText; // what the window waits for while it loads
    bool loading = false;
    bool fullInfo = false; // the symbol was just set: its name lines are shown
    // The window's reset of its idle counter, called when a jump to a signal moves the view.
    std::function<void()> resetGoLiveCounter;
};
