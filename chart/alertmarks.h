#pragma once

// The price alerts as a chart shows and sets them: a dashed line at each level with a bell on the
// price scale, dragged to a new level, and set from the menus or Alt+A. The alerts themselves live
// above the chart layer; the alert book installs these hooks, and without them the chart shows no
// alert and offers none.

#include "chart/chartframe.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

struct AlertMark {
    int mId = 0;
    double mPrice = 0;
    bool mEnabled = true;
    // It follows a drawn line (mPrice is the line's price at the newest bar): the drawing is its
    // line, so only the bell and the tag show, and it moves with the drawing rather than by a drag.
    bool mOnLine = false;
};

struct ChartAlertHooks {
    // Sets a "crosses" alert on the symbol at the price, on the chart's timeframe (minutes).
    std::function<void(const QString &symbol, int tf, double price)> add;
    // Sets a "crosses" alert that follows the symbol's drawn line (a trend line, ray or horizontal
    // line), judged on the chart's timeframe (minutes).
    std::function<void(const QString &symbol, int tf, uint64_t drawing)> addOnLine;
    // The price alerts of the symbol that a chart of tf minutes shows.
    std::function<std::vector<AlertMark>(const QString &symbol, int tf)> marks;
    // Moves an alert to a new level.
    std::function<void(int id, double price)> move;
};

ChartAlertHooks &chartAlertHooks();

// The price at a height of the price area of a resolved frame, or none outside it.
std::optional<double> framePriceAt(const ChartFrame &frame, double y);
// The height of a price in the price area.
double frameY(const ChartFrame &frame, double price);

// The alert whose bell on the price scale, or whose line, lies under the point, if any.
std::optional<AlertMark> alertMarkAt(const ChartFrame &frame, const std::vector<AlertMark> &marks, QPointF pos);

// Paints the marks over a painted chart: lines across the price area, bells in the price column.
void drawAlertMarks(QPainter &canvas, const ChartFrame &frame, const std::vector<AlertMark> &marks);
