/*
 * Pure rules for firing price alerts. moveSince gives the prices passed between two looks at a
 * symbol's minute, conditionMet tests that move against the level, and mayFireAgain spaces firings
 * using day, minute and week counts derived from bar times.
 */
#include "signals/alertrule.h"

#include "core/datetime.h"

#include <algorithm>

namespace {

constexpr int MINUTES_OF_DAY = 1440;
constexpr int DAILY_MINUTES = 1440;
constexpr int WEEKLY_MINUTES = 7200;
constexpr int DAYS_OF_WEEK = 7;

int64_t dayIndex(int64_t dateTime) {
    return ddaysOfDate(dt::date(dateTime));
}

// A running minute count, so differences across midnight work: 23:59 to 00:01 of the next day is
// 2.
int64_t minuteIndex(int64_t dateTime) {
    return dayIndex(dateTime) * MINUTES_OF_DAY + dt::hour(dateTime) * 60 + dt::minute(dateTime);
}

// The day number of the week's Monday.
int64_t weekIndex(int64_t dateTime) {
    return dayIndex(dateTime) - (dayofweek2(dateTime) + DAYS_OF_WEEK - 1) % DAYS_OF_WEEK;
}

} // namespace

std::optional<PriceMove> moveSince(const std::optional<Bar> &seen, const Bar &bar) {
    if (!seen) {
        // All prices equal the close, so no cross can fire: it would need the close below the
        // level and a high at or above it.
        return PriceMove{0, bar.mClose, bar.mClose, bar.mClose, bar.mClose};
    }
    if (bar.mDateTime < seen->mDateTime) {
        return std::nullopt;
    }
    if (bar.mDateTime > seen->mDateTime) {
        // A new minute counts its whole range, starting from the last close seen.
        return PriceMove{seen->mDateTime, seen->mClose, bar.mLow, bar.mHigh, bar.mClose};
    }
    // Within the same minute an old low reached again adds nothing. Example: a seen low of 10 and
    // close of 10.5, then low 10 and close 10.2, give low 10.2.
    const double low = bar.mLow < seen->mLow ? bar.mLow : std::min(seen->mClose, bar.mClose);
    const double high = bar.mHigh > seen->mHigh ? bar.mHigh : std::max(seen->mClose, bar.mClose);
    return PriceMove{seen->mDateTime, seen->mClose, low, high, bar.mClose};
}

bool conditionMet(AlertCondition condition, double levelBefore, double level, const PriceMove &move) {
    // Example at level 100: from 99 with a high of 100 is up, because a touch counts. Starting
    // exactly at the level is neither up nor down.
    const bool up = move.mFrom < levelBefore && move.mHigh >= level;
    const bool down = move.mFrom > levelBefore && move.mLow <= level;
    switch (condition) {
    case AlertCondition::Crosses:
        return up || down;
    case AlertCondition::CrossesUp:
        return up;
    case AlertCondition::CrossesDown:
        return down;
    case AlertCondition::Above:
        return move.mLast > level;
    case AlertCondition::Below:
        return move.mLast < level;
    }
    return false;
}

bool mayFireAgain(const PriceAlert &alert, std::optional<int64_t> lastFired, int64_t barDateTime) {
    if (!lastFired) {
        return true;
    }
    if (alert.mMode == AlertMode::Once) {
        // Any later minute may fire again.
        return minuteIndex(barDateTime) > minuteIndex(*lastFired);
    }
    if (alert.mTf >= WEEKLY_MINUTES) {
        return weekIndex(barDateTime) > weekIndex(*lastFired);
    }
    if (alert.mTf >= DAILY_MINUTES) {
        return dayIndex(barDateTime) > dayIndex(*lastFired);
    }
    // Example with a 15-minute timeframe and a last firing at 10:00: 10:14 gives 14 and may not
    // fire, 10:15 may.
    return minuteIndex(barDateTime) - minuteIndex(*lastFired) >= alert.mTf;
}
