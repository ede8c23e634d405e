#pragma once

// The pivot rule the bar painter applies to each visible bar while "Pivot Point" is enabled: a bar
// whose low (high) is strictly beyond both neighbours and not beaten by any bar within the
// half-width on either side.

#include "core/bar.h"

#include <optional>
#include <vector>

enum class PivotKind { Low, High };

struct Pivot {
    PivotKind kind;
    double price; // the bar's low (labelled under it) or high (labelled above it)
    bool operator==(const Pivot &) const = default;
};

// Bars closer than halfWidth + 51 to the start or halfWidth to the end are never pivots.
[[nodiscard]] bool mayBePivot(size_t barCount, int halfWidth, size_t index);

// The pivot at bar index, if any.
[[nodiscard]] std::optional<Pivot> pivotAt(const std::vector<Bar> &bars, int halfWidth, size_t index);
