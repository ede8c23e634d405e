#pragma once

// The front chart window (the last in the window manager's list, drawn on top), the one place that
// says which window that is, and showing a picked symbol there: the browser, the watchlist and the
// trade views hand their picks to it.

#include <QString>

class ChartWindow;

// The front chart window; null without windows.
ChartWindow *frontChartWindow();

// Whether some chart window shows the symbol.
bool isShownInAnyWindow(const QString &name);

// Shows the symbol in the front window and its link group; false (logged) when there is none.
bool showInTopWindow(const QString &name);
