#pragma once

// The candlestick-pattern marks over the drawn bars: a circled code per bar where patterns end,
// moved apart where marks would overlap, and the names of the patterns at the crosshair's bar.

#include "chart/priceframe.h"
#include "core/bar.h"

#include <vector>

class QPainter;
class Symbol;

// The marks of the patterns ending at the drawn bars.
void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame);

// The names of the patterns that end at the crosshair's bar (drawn index), painted over the marks
// and the crosshair.
void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair);
