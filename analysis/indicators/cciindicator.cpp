#include "cciindicator.h"

#include "analysis/averages.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

// The summed distance of the typical prices of the `length` bars ending at slot i of prices from
// their average. A window of one price has none, exactly: its running average may sit a few bits
// off that price, depending on where the sum started, which made a flat window a full-scale 66.67
// computed at once and a copy of the previous value computed bar by bar. The distances are added
// in four interleaved sums, so that one addition need not wait for the one before; a sum of
// distances is 0 only for one price, so the order decides no copy.
double deviation(const double *prices, size_t i, size_t length, double average) {
    const double price = prices[i];
    const double *window = prices + (i + 1 - length);
    std::array<double, 4> sums{};
    bool onePrice = true;
    size_t j = 0;
    for (; j + 4 <= length; j += 4) {
        for (size_t lane = 0; lane < 4; ++lane) {
            sums[lane] += std::abs(average - window[j + lane]);
            onePrice = onePrice && window[j + lane] == price;
        }
    }
    for (; j < length; ++j) {
        sums[0] += std::abs(average - window[j]);
        onePrice = onePrice && window[j] == price;
    }
    return onePrice ? 0.0 : (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

} // namespace

CCIIndicator::CCIIndicator()
    : Indicator(QStringLiteral("Commodity Channel Index")) {
    mColor = 0xFFFF6E40;
}

bool CCIIndicator::updateData() {
    return guardedUpdate("CCI update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        const int period = mPeriod;
        if (period < 1 || n < static_cast<size_t>(period)) {
            resizeSeries({&mValues, &mSmoothed, &mMeanDev, &mTypicalMA}, n);
            return false;
        }
        const auto length = static_cast<size_t>(period);
        const size_t start = prepareUpdate(mValues, length - 1, n);
        if (start == length - 1) {
            // The first computed slot: the 3-bar average left empty while there were too few bars
            // starts over with it, instead of resuming past slots it never filled.
            mSmoothed.clear();
        }
        resizeSeries(mMeanDev, n);
        maTypicalPrice(bars, mTypicalMA, period);
        const double scale = 0.015 / period;
        // Each bar's typical price once, in a row of its own, rather than once per window it is in.
        const size_t first = start + 1 - length;
        std::vector<double> prices(n - first);
        for (size_t j = first; j < n; ++j) {
            prices[j - first] = typicalPrice(bars[j]);
        }
        for (size_t i = start; i < n; ++i) {
            mMeanDev[i] = scale * deviation(prices.data(), i - first, length,
                                            valueAt(mTypicalMA, static_cast<std::ptrdiff_t>(i)));
        }
        for (size_t b = start; b < n; ++b) {
            if (mMeanDev[b] == 0.0) {
                mValues[b] = b > 0 ? mValues[b - 1] : EMPTY_SLOT;
            } else {
                mValues[b] = (prices[b - first] - mTypicalMA[b]) / mMeanDev[b];
            }
        }
        MA(mValues, mSmoothed, 3);
        return true;
    });
}

void CCIIndicator::resetData() {
    mValues.clear();
    mSmoothed.clear();
    mMeanDev.clear();
    mTypicalMA.clear();
}

QString CCIIndicator::getFullName() const {
    return QStringLiteral("CCI(%1)").arg(mPeriod);
}
