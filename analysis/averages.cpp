#include "averages.h"

#include <algorithm>
#include <optional>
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

// Prepares an exponential average of count values read by value(i): resizes the destination,
// seeds a fresh one, and gives the first slot to step (none when there are too few values).
template <typename Value>
std::optional<size_t> seedExponential(size_t count, Series &destination, int n, Value value) {
    if (n < 1 || count < static_cast<size_t>(n)) {
        resizeSeries(destination, count);
        return std::nullopt;
    }
    const auto period = static_cast<size_t>(n);
    const size_t start = prepareUpdate(destination, period, count);
    if (start >= count) {
        throw MissingValue("no slot for the seed of an average of " + std::to_string(n) + " over " +
                           std::to_string(count) + " values");
    }
    if (start == period || !hasValue(destination[start - 1])) {
        // A fresh series, or one whose slots before the last were never filled: seed it again.
        double sum = 0.0;
        for (size_t i = 0; i < period; ++i) {
            destination[i] = 0.0;
            sum += value(i);
        }
        destination[period] = sum / n;
        return period + 1;
    }
    return start;
}

// One exponential average's step from slot to slot; the previous value stays in a register (read
// back from the series, every slot would wait for its predecessor's store).
class ExponentialStep {
public:
    ExponentialStep(Series &destination, int n, size_t from)
        : mValues(destination.data())
        , mK(2.0 / (n + 1))
        , mKeep(1.0 - mK)
        , mPrevious(valueAt(destination, static_cast<std::ptrdiff_t>(from) - 1)) {}

    void step(size_t i, double value) {
        mPrevious = value * mK + mPrevious * mKeep;
        mValues[i] = mPrevious;
    }

private:
    double *mValues;
    double mK;
    double mKeep;
    double mPrevious;
};

// The exponential average shared by EMA and EMA2 over count values read by value(i).
template <typename Value>
void exponentialAverage(size_t count, Series &destination, int n, Value value) {
    const std::optional<size_t> from = seedExponential(count, destination, n, value);
    if (!from) {
        return;
    }
    ExponentialStep average(destination, n, *from);
    for (size_t i = *from; i < count; ++i) {
        average.step(i, value(i));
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

void EMA(std::span<const double> closes, Series &destination, int n) {
    exponentialAverage(closes.size(), destination, n, [closes](size_t i) { return closes[i]; });
}

void EMA(std::span<const double> closes, Series &first, int firstN, Series &second, int secondN) {
    const auto close = [closes](size_t i) { return closes[i]; };
    const size_t count = closes.size();
    const std::optional<size_t> firstFrom = seedExponential(count, first, firstN, close);
    std::optional<size_t> secondFrom;
    try {
        secondFrom = seedExponential(count, second, secondN, close);
    } catch (const MissingValue &) {
        // As one average after the other: the first is complete when the second fails.
        EMA(closes, first, firstN);
        throw;
    }
    if (!firstFrom || !secondFrom) {
        // Nothing to share: at most one of them steps.
        EMA(closes, first, firstN);
        EMA(closes, second, secondN);
        return;
    }
    ExponentialStep one(first, firstN, *firstFrom);
    ExponentialStep other(second, secondN, *secondFrom);
    const size_t both = std::max(*firstFrom, *secondFrom);
    for (size_t i = *firstFrom; i < both; ++i) {
        one.step(i, closes[i]);
    }
    for (size_t i = *secondFrom; i < both; ++i) {
        other.step(i, closes[i]);
    }
    for (size_t i = both; i < count; ++i) {
        const double value = closes[i];
        one.step(i, value);
        other.step(i, value);
    }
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

void differenceEMA(const Series &minuend, const Series &subtrahend, Series &difference, size_t from,
                   Series &destination, int n) {
    const size_t count = difference.size();
    const auto differenceAt = [&](size_t i) {
        const auto slot = static_cast<std::ptrdiff_t>(i);
        return valueAt(minuend, slot) - valueAt(subtrahend, slot);
    };
    size_t filled = from;
    const auto fillUpTo = [&](size_t end) {
        for (; filled < end; ++filled) {
            difference[filled] = differenceAt(filled);
        }
    };
    // The slots the seed may read come first, then the zeros EMA2 gives an empty start.
    fillUpTo(std::min(std::max(static_cast<size_t>(std::max(n, 0)), from), count));
    if (n >= 1 && count >= static_cast<size_t>(n) && !hasValue(difference[0])) {
        std::fill_n(difference.begin(), n, 0.0);
    }
    std::optional<size_t> first;
    try {
        first = seedExponential(count, destination, n, [&difference](size_t i) {
            return valueAt(difference, static_cast<std::ptrdiff_t>(i));
        });
    } catch (const MissingValue &) {
        fillUpTo(count);
        throw;
    }
    fillUpTo(first ? *first : count);
    if (!first) {
        return;
    }
    ExponentialStep average(destination, n, *first);
    size_t i = *first;
    for (; i < filled; ++i) {
        average.step(i, valueAt(difference, static_cast<std::ptrdiff_t>(i)));
    }
    // One pass from here on: each difference goes into the average while it is in a register.
    for (; i < count; ++i) {
        const double value = differenceAt(i);
        if (!hasValue(value)) {
            throw MissingValue("no difference at slot " + std::to_string(i));
        }
        difference[i] = value;
        average.step(i, value);
    }
}
