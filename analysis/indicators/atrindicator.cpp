#include "atrindicator.h"

#include "analysis/averages.h"
#include "core/logging.h"

#include <algorithm>
#include <cmath>

namespace {

double trueRange(const Bar &bar, const Bar &previous) {
    return std::max(
        {bar.mHigh - bar.mLow, std::abs(bar.mHigh - previous.mClose), std::abs(bar.mLow - previous.mClose)});
}

} // namespace

ATRIndicator::ATRIndicator()
    : Indicator(QStringLiteral("Average True Range")) {
    mColor = 0xFF673AB7;
}

bool ATRIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    return forceUpdate();
}

bool ATRIndicator::forceUpdate() {
    const std::vector<Bar> &bars = getBars();
    const size_t n = bars.size();
    if (n == 0) {
        return false;
    }
    if (n < mValues.size() || n < mSmoothed.size()) {
        // The bar list was replaced by a shorter one without a reset: the stored slots belong to
        // other bars, so rebuild both series from the first bar.
        spdlog::error("bars count missmatch");
        resetData();
    }
    const int period = mPeriod;
    if (period <= 1 || static_cast<size_t>(period) >= n) {
        resizeSeries(mValues, n);
        resizeSeries(mSmoothed, n);
        return false;
    }
    bool completed = false;
    guarded("ATR update ", [&] {
        size_t start = mValues.empty() ? 1 : std::max<size_t>(mValues.size() - 1, 1);
        resizeSeries(mValues, n);
        if (!hasValue(mValues[0])) {
            // Slots left empty while there were too few bars: start over, the average included,
            // so that nothing is skipped between the seed and the stored length.
            mValues[0] = bars[0].mHigh - bars[0].mLow;
            mSmoothed.clear();
            start = 1;
        }
        // The previous value stays in a register rather than being read back from the series.
        double previous = valueAt(mValues, static_cast<std::ptrdiff_t>(start) - 1);
        const double weight = period - 1;
        const double divisor = period;
        for (size_t i = start; i < n; ++i) {
            previous = (previous * weight + trueRange(bars[i], bars[i - 1])) / divisor;
            mValues[i] = previous;
        }
        MA(mValues, mSmoothed, 3);
        completed = true;
        return true;
    });
    return completed;
}

void ATRIndicator::resetData() {
    mValues.clear();
    mSmoothed.clear();
}

QString ATRIndicator::getFullName() const {
    return QStringLiteral("ATR(%1)").arg(mPeriod);
}
