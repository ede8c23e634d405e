#pragma once

// The export command: one chart of a symbol's stored history, painted by the chart painter into a
// PNG, with no window, no network and no single-instance check.

#include "app/startoptions.h"

#include <QString>

// Paints the chart the request describes from the history files in the app folder (--data-dir, or
// the usual one) and writes it to request.out. 0 when written; otherwise one line on stderr and 1
// (an unknown symbol, missing history, a bad timeframe or size, a file that cannot be written) or
// 2 (an indicator name that does not exist). A failed export never leaves a partial file behind.
int runChartExport(int &argc, char **argv, const QString &dataDir, const ChartExport &request);

// The sixteen indicator names, as --indicators takes them.
QStringList indicatorNames();
