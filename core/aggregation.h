#pragma once

// Folding one-minute bars into higher timeframes, and merging incoming bars into a one-minute
// series. Both take bars from servers and files, so neither trusts its input.

#include "core/bar.h"

#include <span>
#include <vector>

// Folds a lower-timeframe bar into the list of bars of tf minutes: into the last bar when it falls
// in the same slot, else as a copy appended. Vietnamese symbols (isFx false) never open a bar at
// the 11:30 close of the morning session or at the 14:45 closing auction. Invalid bars, bars older
// than the list's last bar and unknown timeframes are ignored.
void addBar2TnBarList(const Bar &bar, int tf, std::vector<Bar> &list, bool isFx);

// Merges incoming one-minute bars into the list; the index of the first position that changed, or
// -1 when nothing changed. An empty list takes nothing (the loader fills it first) and gives 0.
int mergeBars(std::vector<Bar> &list, std::span<const Bar> bars);
