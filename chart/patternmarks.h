#pragma once

// The candlestick-pattern marks over the drawn bars: a circled code per bar where patterns end,
// moved apart where marks would overlap, and the names of the patterns at the crosshair's bar.

#include "chart/priceframe.h"
#include "core/bar.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class Symbol;

// The marks of the patterns ending at the drawn bars.
void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame);

// A mark where the painting puts it, with the tooltip it shows: the full name and sense (bullish,
// bearish) of each pattern ending at its bar, a line each.
struct PatternSpot {
    QPointF centre;
    double radius = 0.0;
    QString tip;
};

std::vector<PatternSpot> patternSpots(Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame);

// The tooltip of the mark under the pointer, if there is one.
std::optional<QString> patternTipAt(const std::vector<PatternSpot> &spots, QPointF pointer);

// The names of the patterns that end at the crosshair's bar (drawn index), painted over the marks
// and the crosshair.
void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair);
