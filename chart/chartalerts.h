#pragma once

// One chart body's part in the price alerts: the lines it paints, the one being dragged, the menu
// entry at the pointer's price and Alt+A. Kept apart from the body, which only hands it its events.

#include "chart/alertmarks.h"

#include <QPointF>

#include <optional>

class QMenu;
class QObject;
class Symbol;

class ChartAlerts {
public:
    // A press on a line or a bell starts dragging that alert; false when none is there.
    bool press(const ChartFrame &frame, const Symbol &symbol, QPointF pos);
    // While dragging, the line follows the pointer; false when no drag runs.
    bool move(const ChartFrame &frame, QPointF pos);
    // Ends a drag at the pointer's price; false when no drag ran.
    bool release(const ChartFrame &frame, QPointF pos);

    void paint(QPainter &canvas, const ChartFrame &frame, const Symbol &symbol) const;

    // Remembers the price under the pointer for the menu opened there.
    void menuAt(const ChartFrame &frame, QPointF pos);
    // "Alert at 1,269.2" at the remembered price, when the alerts are installed.
    void addMenuEntry(QMenu &menu, QObject *owner, const Symbol &symbol) const;

    // Alt+A: an alert at the crosshair's price, or at the last price without a crosshair.
    bool addAtCrosshair(const ChartFrame &frame, const Symbol &symbol, QPointF crosshair) const;

private:
    std::optional<AlertMark> mDragged;
    std::optional<double> mMenuPrice;
};

// The price an alert is set at: rounded to the digits a price of its size shows (1,269.2; 94.28).
double alertLevelOf(double price);
QString alertLevelText(double price);
