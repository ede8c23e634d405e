#pragma once

// Where the chart draws its time grid lines and what it writes under them.

#include "core/bar.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// What bar a of bars starts, for the time grid: 0 no grid line, 1 an ordinary line, 2 a new day,
// 3 a new month, 4 a new year. tf is the chart's timeframe in minutes; fx tells a world symbol
// (traded around the clock) from a Vietnamese one, whose lunch break and closing minutes get no
// line.
int toDrawTimeGrid(int64_t a, const std::vector<Bar> &bars, int tf, bool fx);

// The label a phone writes under the grid line of bar a: the year, the month's name, day/month, or the time of
// day (with day/month after it when grid is 2, a new day). Daily and weekly bars are labelled by
// their date.
QString timeLabel(int64_t a, const std::vector<Bar> &bars, int tf, int grid);

// The time of day of a datetime as hours and minutes: 930 gives 9:30, 1415 gives 14:15, 45 gives
// 0:45.
QString timeOfDayLabel(int64_t dateTime);

// The crosshair's date: the time of day, then day/month/two-digit year, without leading zeros; the
// date alone for daily and weekly bars.
QString crosshairDateLabel(int64_t dateTime, int tf);

// The part of a chart the time axis runs under: the drawn bars and where their labels may go.
struct TimeAxisSpan {
    int64_t first = 0; // the first drawn bar
    int count = 0;     // how many are drawn
    double pixPerBar = 0.0;
    int tf = 1;         // minutes
    bool fx = false;    // a world symbol
    double right = 0.0; // labels stay between 0 and here
    double lead = 0.0;  // where the first drawn bar starts: right of the empty slots of a short series
};

// One grid line of the time axis with its label, placed where it will be painted.
struct TimeAxisLabel {
    int64_t bar = 0; // the bar it marks
    int grid = 0;    // what that bar starts (toDrawTimeGrid)
    double x = 0.0;  // the grid line
    QString text;
    double left = 0.0; // the text's left edge, kept inside the body
    double width = 0.0;

    // Whether the text comes closer than a small gap to the span [from, to).
    [[nodiscard]] bool overlaps(double from, double to) const;
};

using TextWidth = std::function<double(const QString &)>;

// The grid lines and labels under the drawn bars, left to right; no label comes near another.
// On a desktop the lines of a new year, then of a new month, then of a new day are placed first and
// the shorter periods fill the room between them, so every year boundary is marked with its year;
// the first label carries its year too, and a timeframe writes dates in one way only (day/month).
// A phone keeps its plain rule: left to right, twelve bars apart, labelled by timeLabel.
std::vector<TimeAxisLabel> layoutTimeAxis(const std::vector<Bar> &bars, const TimeAxisSpan &span,
                                          const TextWidth &width, bool desktop);

// The labels that stay clear of the crosshair's date label over [from, to).
std::vector<TimeAxisLabel> labelsClearOf(const std::vector<TimeAxisLabel> &labels, double from, double to);
