#pragma once

// The highest high and the lowest low of a window of bars sliding along the bar list, for the
// indicators that place prices within a recent range (Ichimoku's midpoints, the stochastic).

#include "core/bar.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// Indices of a sliding window whose front is the extreme: an index leaves the back when a newer
// bar is at least as extreme, and the front when it slides out, so each bar enters and leaves
// once however long the window.
class WindowExtreme {
public:
    explicit WindowExtreme(size_t capacity) { mIndices.reserve(capacity); }

    template <typename AtLeastAsExtreme>
    void push(size_t index, AtLeastAsExtreme atLeastAsExtreme) {
        while (mIndices.size() > mFront && atLeastAsExtreme(index, mIndices.back())) {
            mIndices.pop_back();
        }
        mIndices.push_back(index);
    }

    // The extreme of the window starting at first.
    size_t front(size_t first) {
        while (mIndices[mFront] < first) {
            ++mFront;
        }
        return mIndices[mFront];
    }

private:
    std::vector<size_t> mIndices;
    size_t mFront = 0;
};

// Calls visit(i, highest high, lowest low) over the `length` bars ending at bar i, for every bar
// from `from` (at least length - 1) to the last. A pass costs O(bars visited + length), whatever
// the length and however many bars lie before `from`.
template <typename Visit>
void forEachWindowRange(const std::vector<Bar> &bars, size_t length, size_t from, Visit visit) {
    const size_t n = bars.size();
    if (length == 0) {
        return;
    }
    from = std::max(from, length - 1);
    if (from >= n) {
        return;
    }
    WindowExtreme highest(n - from + length);
    WindowExtreme lowest(n - from + length);
    const auto higher = [&bars](size_t a, size_t b) { return bars[a].mHigh >= bars[b].mHigh; };
    const auto lower = [&bars](size_t a, size_t b) { return bars[a].mLow <= bars[b].mLow; };
    for (size_t j = from + 1 - length; j < from; ++j) {
        highest.push(j, higher);
        lowest.push(j, lower);
    }
    for (size_t i = from; i < n; ++i) {
        highest.push(i, higher);
        lowest.push(i, lower);
        const size_t first = i + 1 - length;
        visit(i, bars[highest.front(first)].mHigh, bars[lowest.front(first)].mLow);
    }
}
