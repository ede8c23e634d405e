#pragma once

// The shapes the candlestick rules are written in: one bar's body and shadows, and the size
// thresholds, all fractions of the current average true range so that one rule fits every price
// scale.

#include "core/bar.h"

#include <algorithm>
#include <cmath>

struct Candle {
    explicit Candle(const Bar &bar)
        : o(bar.mOpen)
        , h(bar.mHigh)
        , l(bar.mLow)
        , c(bar.mClose) {}

    double o;
    double h;
    double l;
    double c;

    [[nodiscard]] double body() const { return std::abs(c - o); }

    [[nodiscard]] double top() const { return std::max(o, c); }

    [[nodiscard]] double bottom() const { return std::min(o, c); }

    [[nodiscard]] double upper() const { return h - top(); }

    [[nodiscard]] double lower() const { return bottom() - l; }

    [[nodiscard]] double range() const { return h - l; }

    [[nodiscard]] bool white() const { return c > o; }

    [[nodiscard]] bool black() const { return o > c; }

    [[nodiscard]] double mid() const { return (o + c) / 2; }

    // As Bar::isDoji: a body below the tolerance on a range above it.
    [[nodiscard]] bool doji(double tolerance) const { return body() < tolerance && range() > tolerance; }

    // White (black) with a body above the threshold; a threshold that is not positive asks for the
    // colour alone.
    [[nodiscard]] bool whiteAbove(double threshold) const { return white() && (threshold <= 0 || body() > threshold); }

    [[nodiscard]] bool blackAbove(double threshold) const { return black() && (threshold <= 0 || body() > threshold); }

    [[nodiscard]] bool bodyBetween(double low, double high) const { return body() > low && body() < high; }

    [[nodiscard]] bool shaved(double tolerance) const { return upper() < tolerance && lower() < tolerance; }
};

// The thresholds of one bar, from A, the 3-bar average of the average true range at that bar.
struct Thresholds {
    explicit Thresholds(double a)
        : A(a)
        , d1(a / 30)
        , d2(a / 15)
        , f(a / 7)
        , g6(a / 6)
        , g5(a / 5)
        , e(a / 4)
        , q(a / 3)
        , ls(a / 2.5)
        , t8(a / 8)
        , s(0.65 * a) {}

    double A;
    double d1;
    double d2;
    double f;
    double g6;
    double g5;
    double e;
    double q;
    double ls;
    double t8;
    double s;
};
