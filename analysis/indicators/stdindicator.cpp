#include "stdindicator.h"

#include <cmath>

STDIndicator::STDIndicator()
    : Indicator(QStringLiteral("Standard Deviation"))
    , mMA(std::make_unique<MAIndicator>()) {
    mPeriod = 40;
    mMA->mPeriod = mPeriod;
    mMA->mEnabled = true;
}

bool STDIndicator::updateData() {
    return guardedUpdate("STD update ", [this](const std::vector<Bar> &bars) {
        mMA->updateData();
        const size_t n = bars.size();
        const int period = mPeriod;
        if (period < 2 || static_cast<size_t>(period) >= n) {
            resizeSeries(mValues, n);
            return false;
        }
        const auto length = static_cast<size_t>(period);
        for (size_t b = prepareUpdate(mValues, length - 1, n); b < n; ++b) {
            const double mean = valueAt(mMA->mValues, static_cast<std::ptrdiff_t>(b));
            double squares = 0.0;
            for (size_t i = 0; i < length; ++i) {
                const double d = bars[b - i].mClose - mean;
                squares += d * d;
            }
            mValues[b] = 2.0 * std::sqrt(squares / period);
        }
        return true;
    });
}

void STDIndicator::resetData() {
    mValues.clear();
    mMA->resetData();
}

bool STDIndicator::setPeriod(int period) {
    if (period == mPeriod) {
        return false;
    }
    mPeriod = period;
    const bool average = mMA->setPeriod(period);
    mValues.clear();
    const bool own = updateData();
    return average || own;
}

void STDIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mMA->setSymbol(symbol);
}

void STDIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mMA->setSymTF(symTF);
}

QString STDIndicator::getFullName() const {
    return QStringLiteral("Standard Deviation(%1)").arg(mPeriod);
}
