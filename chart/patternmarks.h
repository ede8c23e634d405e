#pragma once

// The candlestick-pattern marks over the drawn bars: a circled code per bar where patterns end,
// moved apart where marks would overlap, and the names of the patterns at the crosshair's bar.

#include "chart/priceframe.h"
#include "core/bar.h"

#include <vector>

class QPainter;
class QPointF;
class Symbol;

// The marks of the patterns ending at the drawn bars.
void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame);

// The full names and senses (bullish, bearish) of the patterns of the mark under the pointer, if
// there is one, in a box beside it.
void drawPatternTip(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                    QPointF pointer);

// The names of the patterns that end at the crosshair's bar (drawn index), painted over the marks
// and the crosshair.
void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair);
