#pragma once

// Where the chart draws its time grid lines and what it writes under them.

#include "core/bar.h"

#include <QString>

#include <cstdint>
#include <vector>

// What bar a of bars starts, for the time grid: 0 no grid line, 1 an ordinary line, 2 a new day,
// 3 a new month, 4 a new year. tf is the chart's timeframe in minutes; fx tells a world symbol
// (traded around the clock) from a Vietnamese one, whose lunch break and closing minutes get no
// line.
int toDrawTimeGrid(int64_t a, const std::vector<Bar> &bars, int tf, bool fx);

// The label under the grid line of bar a: the year, the month's name, day/month, or the time of
// day (with day/month after it when grid is 2, a new day). Daily and weekly bars are labelled by
// their date.
QString timeLabel(int64_t a, const std::vector<Bar> &bars, int tf, int grid);

// The time of day of a datetime as hours and minutes: 930 gives 9:30, 1415 gives 14:15, 45 gives
// 0:45.
QString timeOfDayLabel(int64_t dateTime);

// The crosshair's date: the time of day, then day/month/two-digit year, without leading zeros; the
// date alone for daily and weekly bars.
QString crosshairDateLabel(int64_t dateTime, int tf);
