#include "pivot.h"

namespace {

// Whether every bar at distance 2 ... halfWidth on both sides of u passes the test; the strict
// neighbours at distance 1 are checked by the caller.
template <typename NotBeyond>
bool holdsWithin(const std::vector<Bar> &bars, int halfWidth, size_t u, NotBeyond notBeyond) {
    for (auto l = static_cast<size_t>(2); l <= static_cast<size_t>(halfWidth); ++l) {
        if (!notBeyond(bars[u - l]) || !notBeyond(bars[u + l])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool mayBePivot(size_t barCount, int halfWidth, size_t index) {
    // Half-widths below one still need both neighbours.
    const auto width = static_cast<size_t>(halfWidth < 1 ? 1 : halfWidth);
    return index > width + 50 && index + width < barCount;
}

std::optional<Pivot> pivotAt(const std::vector<Bar> &bars, int halfWidth, size_t index) {
    if (!mayBePivot(bars.size(), halfWidth, index)) {
        return std::nullopt;
    }
    const Bar &bar = bars[index];
    const Bar &before = bars[index - 1];
    const Bar &after = bars[index + 1];
    // A strict three-bar low is settled as a low: it is never tested as a high.
    if (bar.mLow < before.mLow && bar.mLow < after.mLow) {
        if (holdsWithin(bars, halfWidth, index, [&bar](const Bar &other) { return other.mLow >= bar.mLow; })) {
            return Pivot{PivotKind::Low, bar.mLow};
        }
        return std::nullopt;
    }
    if (bar.mHigh > before.mHigh && bar.mHigh > after.mHigh &&
        holdsWithin(bars, halfWidth, index, [&bar](const Bar &other) { return other.mHigh <= bar.mHigh; })) {
        return Pivot{PivotKind::High, bar.mHigh};
    }
    return std::nullopt;
}
