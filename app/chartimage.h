#pragma once

// The image export of a chart window: the body as its painter drew it, saved as PNG through a
// save dialog.

#include <QString>

class ChartWindow;
class QWidget;

// Writes the window's chart to path as PNG (replaced whole or not at all); false, logged, on failure.
bool saveChartImage(ChartWindow &window, const QString &path);

// Asks where to save the window's chart, without a nested event loop, then saves it and says so.
void exportChartImage(QWidget &parent, ChartWindow &window);
