#include "averages.h"

#include <algorithm>
#include <string>

namespace {

// The running-sum average shared by MA and maTypicalPrice over count values read by value(i).
template <typename Value>
void runningAverage(size_t count, Series &destination, int n, Value value) {
    if (n < 1 || count < static_cast<size_t>(n)) {
        resizeSeries(destination, count);
        return;
    }
    const auto period = static_cast<size_t>(n);
    const size_t start = prepareUpdate(destination, period - 1, count);
    double sum = 0.0;
    for (size_t i = start + 1 - period; i <= start; ++i) {
        sum += value(i);
    }
    destination[start] = sum / n;
    for (size_t i = start + 1; i < count; ++i) {
        sum += value(i) - value(i - period);
        destination[i] = sum / n;
    }
}

// The exponential average shared by EMA and EMA2 over count values read by value(i).
template <typename Value>
void exponentialAverage(size_t count, Series &destination, int n, Value value) {
    if (n < 1 || count < static_cast<size_t>(n)) {
        resizeSeries(destination, count);
        return;
    }
    const auto period = static_cast<size_t>(n);
    const size_t start = prepareUpdate(destination, period, count);
    if (start >= count) {
        throw MissingValue("no slot for the seed of an average of " + std::to_string(n) + " over " +
                           std::to_string(count) + " values");
    }
    size_t from = start;
    if (start == period || !hasValue(destination[start - 1])) {
        // A fresh series, or one whose slots before the last were never filled: seed it again.
        double sum = 0.0;
        for (size_t i = 0; i < period; ++i) {
            destination[i] = 0.0;
            sum += value(i);
        }
        destination[period] = sum / n;
        from = period + 1;
    }
    const double k = 2.0 / (n + 1);
    for (size_t i = from; i < count; ++i) {
        destination[i] = value(i) * k + valueAt(destination, static_cast<std::ptrdiff_t>(i) - 1) * (1.0 - k);
    }
}

void zeroLeadingEmpty(Series &source) {
    for (size_t i = 0; i < source.size() && !hasValue(source[i]); ++i) {
        source[i] = 0.0;
    }
}

} // namespace

void MA(Series &source, Series &destination, int n) {
    zeroLeadingEmpty(source);
    runningAverage(source.size(), destination, n,
                   [&source](size_t i) { return valueAt(source, static_cast<std::ptrdiff_t>(i)); });
}

void maTypicalPrice(const std::vector<Bar> &bars, Series &destination, int n) {
    runningAverage(bars.size(), destination, n, [&bars](size_t i) { return typicalPrice(bars[i]); });
}

void EMA(const std::vector<Bar> &bars, Series &destination, int n) {
    exponentialAverage(bars.size(), destination, n, [&bars](size_t i) { return bars[i].mClose; });
}

void EMA2(Series &source, Series &destination, int n) {
    // A source that starts empty (a series still in its own warm-up) is taken as 0.0 over the
    // window of the seed.
    if (n >= 1 && source.size() >= static_cast<size_t>(n) && !hasValue(source[0])) {
        std::fill_n(source.begin(), n, 0.0);
    }
    exponentialAverage(source.size(), destination, n,
                       [&source](size_t i) { return valueAt(source, static_cast<std::ptrdiff_t>(i)); });
}
