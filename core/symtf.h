#pragma once

// One bar series of one timeframe with its own indicators: the level finder keeps one per
// timeframe for each symbol.

#include "core/bar.h"
#include "core/indicatorlist.h"

#include <optional>
#include <vector>

class SymTF {
public:
    std::vector<Bar> mBars;
    std::optional<std::vector<double>> mLevels; // the levels last computed; none until computed
    IndicatorList mTfIndicators;

    [[nodiscard]] SymbolIndicator *getIndicator(const QString &displayName) const {
        return findIndicator(mTfIndicators, displayName);
    }

    void resetIndicators() { ::resetIndicators(mTfIndicators); }

    void updateIndicators() { ::updateIndicators(mTfIndicators); }
};
