#pragma once

// When a price alert fires: pure rules over bars, kept apart from the alert book so that a table of
// cases can check them.

#include "core/bar.h"
#include "signals/pricealert.h"

#include <cstdint>
#include <optional>

// The prices the market went through since the bar last looked at: from mFrom (the price then)
// over every price between mLow and mHigh to mLast.
struct PriceMove {
    // The minute of the look before, 0 when there was none.
    int64_t mFromTime = 0;
    double mFrom = 0;
    double mLow = 0;
    double mHigh = 0;
    double mLast = 0;
};

// What moved between seen (the same symbol's minute bar as it was at the last look, if any) and
// bar. A new minute spans its whole range, so a bar that opens past the level crosses it; within
// the same minute only a new high or low, or the way from the last close to this one, counts.
// Without a look before there is no move (only the last price). A bar older than seen moved nothing.
std::optional<PriceMove> moveSince(const std::optional<Bar> &seen, const Bar &bar);

// Whether the move meets the condition. A cross needs the move to start on one side of the level as
// it was then (levelBefore; a line's level moves with time) and reach the level as it is now
// (touching it counts); "above" and "below" judge the last price, and a price exactly at the level
// is neither.
bool conditionMet(AlertCondition condition, double levelBefore, double level, const PriceMove &move);

// Whether an alert may fire on the bar at barDateTime after its last firing at lastFired: "once"
// never twice on one minute, "every" one bar of its timeframe later (intraday the minutes between,
// a daily alert on another day, a weekly one in another week).
bool mayFireAgain(const PriceAlert &alert, std::optional<int64_t> lastFired, int64_t barDateTime);
