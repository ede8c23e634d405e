#pragma once

// The candlestick-pattern marks over the drawn bars: a circled code per bar where patterns end,
// moved apart where marks would overlap, and the names of the patterns at the crosshair's bar.

#include "chart/priceframe.h"
#include "core/bar.h"

#include <optional>
#include <vector>

class QPainter;
class Symbol;

// crosshair is the drawn index (0 = first drawn bar) of the crosshair's bar, if there is one.
void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      std::optional<int> crosshair);

// The names of the patterns that end at the crosshair's bar (drawn index), as a whole paint of the
// marks draws them; for painting them again over a kept image of the chart.
void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair);
