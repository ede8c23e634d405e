#pragma once

// A seeded random walk of one-minute bars, the same for every run, for the benchmarks that need a
// plausible series rather than particular prices.

#include "core/bar.h"

#include <algorithm>
#include <random>
#include <vector>

inline std::vector<Bar> walk(size_t count) {
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 0.5);
    std::uniform_real_distribution<double> wick(0.0, 0.4);
    std::vector<Bar> bars;
    bars.reserve(count);
    double close = 100.0;
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = std::max(10.0, close + step(random));
        const auto minute = static_cast<int64_t>(i);
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, open,
                          std::max(open, close) + wick(random), std::min(open, close) - wick(random), close, 100);
    }
    return bars;
}
