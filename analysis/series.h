#pragma once

// Value series: one slot per bar, NaN marking an empty slot (not computed yet, or inside the
// warm-up). No computed value is ever NaN.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Series = std::vector<double>;

inline constexpr double EMPTY_SLOT = std::numeric_limits<double>::quiet_NaN();

inline bool hasValue(double slot) {
    return !std::isnan(slot);
}

// A value an update or a painting needs is missing: an empty slot, or a slot or bar past the end.
// Thrown inside an indicator's guard, which stops the operation there and logs it.
class MissingValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The filled slot i, or MissingValue.
inline double valueAt(const Series &series, std::ptrdiff_t i) {
    if (i < 0 || static_cast<size_t>(i) >= series.size() || !hasValue(series[static_cast<size_t>(i)])) {
        throw MissingValue("no value at slot " + std::to_string(i) + " of " + std::to_string(series.size()));
    }
    return series[static_cast<size_t>(i)];
}

// Grows or shrinks the series to n slots; new slots are empty.
inline void resizeSeries(Series &series, size_t n) {
    series.resize(n, EMPTY_SLOT);
}

// Grows or shrinks every one of the series to n slots.
inline void resizeSeries(std::initializer_list<Series *> all, size_t n) {
    for (Series *series : all) {
        resizeSeries(*series, n);
    }
}

// The range an indicator asks of the price area when it has nothing to show.
inline constexpr std::pair<double, double> NO_RANGE{std::numeric_limits<double>::max(),
                                                    -std::numeric_limits<double>::max()};

// Widens range by the filled slots of series in [first, first + count).
inline void widenRange(std::pair<double, double> &range, const Series &series, int first, int count,
                       double offset = 0.0) {
    const auto begin = static_cast<size_t>(std::max(first, 0));
    const auto end = std::min(series.size(), static_cast<size_t>(std::max(first + count, 0)));
    for (size_t i = begin; i < end; ++i) {
        if (hasValue(series[i])) {
            range.first = std::min(range.first, series[i] - offset);
            range.second = std::max(range.second, series[i] + offset);
        }
    }
}

// Prepares an incremental update of a series over n bars and gives the first slot to compute: the
// last stored slot (its bar may have changed in place) or the first slot the formula can fill. A
// series longer than the bars (bars replaced without a reset) starts over.
inline size_t prepareUpdate(Series &series, size_t firstFillable, size_t n) {
    if (series.size() > n) {
        series.clear();
    }
    const size_t start = series.empty() ? firstFillable : std::max(firstFillable, series.size() - 1);
    resizeSeries(series, n);
    return start;
}
