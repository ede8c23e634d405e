#include "cciindicator.h"

#include "analysis/averages.h"

#include <cmath>

CCIIndicator::CCIIndicator()
    : Indicator(QStringLiteral("Commodity Channel Index")) {
    mColor = 0xFFFF6E40;
}

bool CCIIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    const std::vector<Bar> &bars = getBars();
    const size_t n = bars.size();
    if (n == 0) {
        return false;
    }
    const int period = mPeriod;
    if (period < 1 || n < static_cast<size_t>(period)) {
        resizeSeries(mValues, n);
        resizeSeries(mSmoothed, n);
        resizeSeries(mMeanDev, n);
        resizeSeries(mTypicalMA, n);
        return false;
    }
    return guarded("CCI update ", [&] {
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
            const double average = valueAt(mTypicalMA, static_cast<std::ptrdiff_t>(i));
            double deviation = 0.0;
            for (size_t j = 0; j < length; ++j) {
                deviation += std::abs(average - typicalPrice(bars[i - j]));
            }
            mMeanDev[i] = scale * deviation;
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
