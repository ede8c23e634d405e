#pragma once

// The averaging helpers the indicators share. Each writes into a destination series that the
// caller keeps between calls, so that the next call continues where the last stopped. A value they
// need that is missing raises MissingValue for the calling indicator's guard.

#include "analysis/series.h"
#include "core/bar.h"

#include <span>
#include <vector>

// Simple moving average of a series; leading empty source slots become 0.0 first.
void MA(Series &source, Series &destination, int n);

// Exponential moving average (k = 2 / (n + 1)) of the closes, seeded at slot n with the mean of the
// first n closes; slots before the seed hold 0.0. Like MA it recomputes the last stored slot, whose
// bar may have changed in place.
void EMA(std::span<const double> closes, Series &destination, int n);

// EMA of the closes into two destinations with their own periods, in one pass over them: each
// gets what EMA gives it, and a failure leaves them as the two calls one after the other would.
void EMA(std::span<const double> closes, Series &first, int firstN, Series &second, int secondN);

// EMA of a series; a source whose first slot is empty has its first n slots set to 0.0 first.
void EMA2(Series &source, Series &destination, int n);

// The difference minuend - subtrahend into the slots of difference from `from` on, and EMA2 of
// it into destination, in one pass: each gets what the subtraction and then EMA2 give it. The
// difference series is sized by the caller.
void differenceEMA(const Series &minuend, const Series &subtrahend, Series &difference, size_t from,
                   Series &destination, int n);

// Simple moving average of the typical price (high + low + close) / 3.
void maTypicalPrice(const std::vector<Bar> &bars, Series &destination, int n);

inline double typicalPrice(const Bar &bar) {
    return (bar.mHigh + bar.mLow + bar.mClose) / 3.0;
}
