#pragma once

// The sixteen indicators every Symbol owns, in their fixed order: updating, resetting, painting
// and saving settings walk them in this order.

#include "core/indicatorlist.h"

class Symbol;

// The sixteen indicators with their defaults, each told its symbol.
IndicatorList createIndicators(Symbol &symbol);

// Makes every Symbol created from now on own its indicators.
void installIndicatorFactory();
