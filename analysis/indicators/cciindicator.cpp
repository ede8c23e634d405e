#include "cciindicator.h"

#include "analysis/averages.h"

#include <cmath>

namespace {

// The summed distance of the typical prices of the `length` bars ending at bar i from their
// average. A window of one price has none, exactly: its running average may sit a few bits off
// that price, depending on where the sum started, which made a flat window a full-scale 66.67
// computed at once and a copy of the previous value computed bar by bar.
double deviation(const std::vector<Bar> &bars, size_t i, size_t length, double average) {
    const double price = typicalPrice(bars[i]);
    double sum = 0.0;
    bool onePrice = true;
    for (size_t j = 0; j < length; ++j) {
        const double other = typicalPrice(bars[i - j]);
        sum += std::abs(average - other);
        onePrice = onePrice && other == price;
    }
    return onePrice ? 0.0 : sum;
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
        for (size_t i = start; i < n; ++i) {
            mMeanDev[i] = scale * deviation(bars, i, length, valueAt(mTypicalMA, static_cast<std::ptrdiff_t>(i)));
        }
        for (size_t b = start; b < n; ++b) {
            if (mMeanDev[b] == 0.0) {
                mValues[b] = b > 0 ? mValues[b - 1] : EMPTY_SLOT;
            } else {
                mValues[b] = (typicalPrice(bars[b]) - mTypicalMA[b]) / mMeanDev[b];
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
