#pragma once

// An owned list of indicators, as a Symbol and each timeframe series of the level finder hold.

#include "core/symbolindicator.h"

#include <memory>
#include <vector>

using IndicatorList = std::vector<std::unique_ptr<SymbolIndicator>>;

// The first indicator with that display name, or none.
SymbolIndicator *findIndicator(const IndicatorList &indicators, const QString &displayName);

// Resets, respectively updates, every indicator in list order.
void resetIndicators(const IndicatorList &indicators);
void updateIndicators(const IndicatorList &indicators);
