#pragma once

// One bar series of one timeframe with its own indicators: the level finder keeps one per
// timeframe for each symbol.

#include "core/barseries.h"
#include "core/indicatorlist.h"

#include <optional>
#include <vector>

class SymTF {
public:
    BarSeries mBars;
    std::optional<std::vector<double>> mLevels; // the levels last computed; none until computed
    IndicatorList mTfIndicators;

    [[nodiscard]] SymbolIndicator *getIndicator(const QString &displayName) const {
        return findIndicator(mTfIndicators, displayName);
    }

    void resetIndicators() { ::resetIndicators(mTfIndicators); }

    void updateIndicators() { ::updateIndicators(mTfIndicators); }

    // The signed number of consecutive closes up to bar index on the same side of this series'
    // "Trend" line: positive above it, negative below, 0 when the close at index lies on it. The
    // count looks no further back than bar 19, where the line has not started yet.
    [[nodiscard]] int getSTLength(int index) const;
};
