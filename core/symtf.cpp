/*
 * Counts how long a series' closes have stayed on one side of its "Trend" indicator's line, read
 * through SymbolIndicator::valueSeries.
 */
#include "symtf.h"

#include "core/logging.h"

#include <cmath>

namespace {

// The bars at or below this index are never counted: the line starts after them.
constexpr int OLDEST_COUNTED_AFTER = 18;

} // namespace

int SymTF::getSTLength(int index) const {
    const SymbolIndicator *trend = getIndicator(QStringLiteral("Trend"));
    const std::vector<double> *line = trend != nullptr ? trend->valueSeries() : nullptr;
    if (line == nullptr) {
        spdlog::error("getSTLength: no Trend values");
        return 0;
    }
    const auto inRange = [&](int i) {
        return i >= 0 && static_cast<size_t>(i) < line->size() && static_cast<size_t>(i) < mBars.size();
    };
    if (!inRange(index)) {
        spdlog::error("getSTLength: index {} outside {} Trend values and {} bars", index, line->size(), mBars.size());
        return 0;
    }
    const auto at = [&](int i) { return (*line)[static_cast<size_t>(i)]; };
    // A close at or below the line gives side -1; at equality the loop's first test breaks at
    // once, so the result is 0.
    const int side = at(index) >= mBars[static_cast<size_t>(index)].mClose ? -1 : 1;
    int length = 0;
    // Example: index 25, with closes above the line at bars 25 to 22 but not at 21, gives 4; an
    // index of 18 or less gives 0.
    for (int i = index; i > OLDEST_COUNTED_AFTER; --i) {
        const double value = at(i);
        if (std::isnan(value) || side * value >= side * mBars[static_cast<size_t>(i)].mClose) {
            break;
        }
        length += side;
    }
    return length;
}
