#pragma once

// The highest high and the lowest low of a window of bars sliding along the bar list, for the
// indicators that place prices within a recent range (Ichimoku's midpoints, the stochastic).

#include "core/bar.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The range of the window of `length` bars ending at a bar, moved one bar at a time. It keeps the
// bars holding the highest high and the lowest low; an entering bar replaces one when it is at
// least as extreme, and only when one slides out is the window searched again. The extreme is at
// the window's oldest bar about once in `length` slides, so a slide costs O(1) on average and
// O(length) at worst (a steady fall or rise), with branches that rarely change their way.
class WindowRange {
public:
    WindowRange(const std::vector<Bar> &bars, size_t length)
        : mBars(bars)
        , mLength(std::max<size_t>(length, 1)) {}

    // The window ending at bar i (at least length - 1); the calls visit consecutive bars after
    // the first.
    void moveTo(size_t i) {
        const size_t first = i + 1 - mLength;
        // An entering bar is chosen by selection, not by a branch: a new high or low is a coin
        // toss that a branch would often guess wrong.
        if (!mStarted || mHighest < first) {
            mHighest = searchHighest(first, i);
        } else {
            mHighest = mBars[i].mHigh >= mBars[mHighest].mHigh ? i : mHighest;
        }
        if (!mStarted || mLowest < first) {
            mLowest = searchLowest(first, i);
        } else {
            mLowest = mBars[i].mLow <= mBars[mLowest].mLow ? i : mLowest;
        }
        mStarted = true;
    }

    [[nodiscard]] double high() const { return mBars[mHighest].mHigh; }

    [[nodiscard]] double low() const { return mBars[mLowest].mLow; }

private:
    // The latest bar of the highest high in first ... last: the latest stays in the window longest.
    [[nodiscard]] size_t searchHighest(size_t first, size_t last) const {
        size_t best = first;
        for (size_t j = first + 1; j <= last; ++j) {
            best = mBars[j].mHigh >= mBars[best].mHigh ? j : best;
        }
        return best;
    }

    [[nodiscard]] size_t searchLowest(size_t first, size_t last) const {
        size_t best = first;
        for (size_t j = first + 1; j <= last; ++j) {
            best = mBars[j].mLow <= mBars[best].mLow ? j : best;
        }
        return best;
    }

    const std::vector<Bar> &mBars;
    size_t mLength;
    size_t mHighest = 0;
    size_t mLowest = 0;
    bool mStarted = false;
};

// Calls visit(i, highest high, lowest low) over the `length` bars ending at bar i, for every bar
// from `from` (at least length - 1) to the last. A pass costs O(bars visited + length) on
// average, whatever the number of bars before `from`.
template <typename Visit>
void forEachWindowRange(const std::vector<Bar> &bars, size_t length, size_t from, Visit visit) {
    const size_t n = bars.size();
    if (length == 0) {
        return;
    }
    from = std::max(from, length - 1);
    WindowRange range(bars, length);
    for (size_t i = from; i < n; ++i) {
        range.moveTo(i);
        visit(i, range.high(), range.low());
    }
}
