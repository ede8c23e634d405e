#pragma once

// A symbol without a window (its indicators then read the one-minute bars) and bar builders.

#include "core/symbol.h"

#include <vector>

// Bars of 2021-08-02 from 09:00, one a minute, with the given closes; high and low 1 around them.
inline std::vector<Bar> barsWithCloses(const std::vector<double> &closes) {
    std::vector<Bar> bars;
    for (size_t i = 0; i < closes.size(); ++i) {
        const auto minute = static_cast<int64_t>(9 * 60 + i);
        const double c = closes[i];
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, c, c + 1.0,
                          c - 1.0 > 0 ? c - 1.0 : c / 2, c, 100);
    }
    return bars;
}

// An indicator enabled on a symbol holding the bars.
template <typename T>
struct Attached {
    explicit Attached(const std::vector<Bar> &bars) {
        symbol.mT1Bars = bars;
        indicator.setSymbol(&symbol);
        indicator.mEnabled = true;
    }

    Symbol symbol{QStringLiteral("VNM")};
    T indicator;
};
