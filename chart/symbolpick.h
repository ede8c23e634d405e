#pragma once

// Showing a picked symbol: the browser and the watchlist hand it to the topmost chart window (the
// last in the window manager's list).

#include <QString>

class ChartWindow;

// The topmost chart window; null without windows.
ChartWindow *topChartWindow();

// Whether some chart window shows the symbol.
bool isShownInAnyWindow(const QString &name);

// Shows the symbol in the topmost window; false (logged) when there is none.
bool showInTopWindow(const QString &name);
