#pragma once

// Running sums over a window that slides along a series, for the indicators whose formula sums a
// whole window at every slot. Sliding adds the entering term and subtracts the leaving one, so a
// slot costs O(1) instead of O(window); the rounding this gathers is bounded and cut off again at
// fixed anchor slots, where the sums start afresh. Because the anchors sit at fixed slots (not
// where an update happens to start), a slot's value depends only on the bars: an update from any
// slot on gives what a full computation gives.

#include <cmath>
#include <cstddef>
#include <limits>

// Sums are summed afresh at every slot that is a multiple of this (and at the first one).
inline constexpr size_t SUM_ANCHOR_EVERY = 32;

// The anchor slot at or before slot, never before first (the first slot a formula can fill).
inline size_t anchorSlot(size_t slot, size_t first) {
    const size_t anchor = slot - slot % SUM_ANCHOR_EVERY;
    return anchor < first ? first : anchor;
}

// A sum kept by sliding, with the magnitudes it passed through: the unit roundoff times that
// magnitude bounds how far the sum has drifted from the one a fresh summation of its terms gives.
class SlidingSum {
public:
    void restart() {
        mSum = 0.0;
        mMagnitude = 0.0;
    }

    void add(double term) {
        mSum += term;
        mMagnitude += std::abs(mSum) + std::abs(term);
    }

    void slide(double entering, double leaving) {
        mSum += entering - leaving;
        mMagnitude += std::abs(mSum) + std::abs(entering) + std::abs(leaving);
    }

    [[nodiscard]] double sum() const { return mSum; }

    // Twice the rounding bound of the operations since the restart, for the rounding of the terms.
    [[nodiscard]] double errorBound() const { return mMagnitude * std::numeric_limits<double>::epsilon(); }

private:
    double mSum = 0.0;
    double mMagnitude = 0.0;
};
