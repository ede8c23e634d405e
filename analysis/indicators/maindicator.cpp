/*
 * Computes a simple moving average of the closes with a running sum: the first computed slot is
 * summed in full, and each later one adds the newest close and drops the one a period back.
 */
#include "maindicator.h"

MAIndicator::MAIndicator()
    : Indicator(QStringLiteral("Moving Average")) {
    mColor = 0xFF448AFF;
    mPeriod = 40;
}

bool MAIndicator::updateData() {
    return guardedUpdate("MA update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        const int period = mPeriod;
        // A period below 2, or one not shorter than the bar count, only sizes the series to the
        // bars and reports no update.
        if (period < 2 || static_cast<size_t>(period) >= n) {
            resizeSeries(mValues, n);
            return false;
        }
        const auto length = static_cast<size_t>(period);
        const size_t start = prepareUpdate(mValues, length - 1, n);
        const double *closes = getCloses().data();
        double *values = mValues.data();
        double sum = 0.0;
        // For example, period 3 and start 5 sum closes 3, 4 and 5.
        for (size_t i = start + 1 - length; i <= start; ++i) {
            sum += closes[i];
        }
        values[start] = sum / period;
        for (size_t i = start + 1; i < n; ++i) {
            sum += closes[i] - closes[i - length];
            values[i] = sum / period;
        }
        return true;
    });
}

std::pair<double, double> MAIndicator::getMinMax(int first, int count) const {
    std::pair<double, double> range = NO_RANGE;
    widenRange(range, mValues, first, count);
    return range;
}
