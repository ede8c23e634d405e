#pragma once

// One trading day of one-minute bars of one symbol, drawn from a random walk whose generator is
// seeded by the sample seed, the symbol and the day. A day therefore always comes out the same,
// whenever and in whatever order it is generated, and the history can be extended later.

#include "core/bar.h"
#include "symboluniverse.h"

#include <cstdint>
#include <vector>

// The bars of the day (none on a weekend); the first opens near openFrom.
std::vector<Bar> dayPath(const SymbolSpec &instrument, quint64 seed, int64_t ymd, double openFrom);

// Rounds a price to the symbol's decimals.
double roundPrice(const SymbolSpec &instrument, double price);
