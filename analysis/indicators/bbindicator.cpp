/*
 * Keeps an inner "Standard Deviation" indicator, which holds the middle line (its moving average)
 * and the band half-width (its values). Updates, period changes, symbol and timeframe changes all
 * pass through to it. band reads both series at one bar, and getMinMax builds the price range out
 * of those pairs.
 */
#include "bbindicator.h"

BBIndicator::BBIndicator()
    : Indicator(QStringLiteral("Bollinger Band"))
    , mSTD(std::make_unique<STDIndicator>()) {
    mEnabled = true;
    mColor = 0xFF607D8B;
    mPeriod = 40;
    mSTD->mEnabled = true;
}

// The result of the inner update is not passed on; this returns true unless the guarded call
// reports a failure.
bool BBIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    return guarded("BB update ", [this] {
        mSTD->updateData();
        return true;
    });
}

// An unchanged period returns false and recomputes nothing. Otherwise the period goes to the inner
// indicator too, and all stored slots are dropped before a full recompute.
bool BBIndicator::setPeriod(int period) {
    if (period == mPeriod) {
        return false;
    }
    mPeriod = period;
    mSTD->setPeriod(period);
    resetData();
    return updateData();
}

void BBIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mSTD->setSymbol(symbol);
}

void BBIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mSTD->setSymTF(symTF);
}

// Returns nullopt when the slot is beyond either series or when either value is empty.
std::optional<std::pair<double, double>> BBIndicator::band(size_t i) const {
    const Series &width = mSTD->mValues;
    const Series &middle = mSTD->mMA->mValues;
    if (i >= width.size() || i >= middle.size() || !hasValue(width[i]) || !hasValue(middle[i])) {
        return std::nullopt;
    }
    return std::pair{middle[i], width[i]};
}

// A negative first is clamped to 0, and slots past the series are skipped through band. If no bar
// has a band, NO_RANGE is returned unchanged.
std::pair<double, double> BBIndicator::getMinMax(int first, int count) const {
    std::pair<double, double> range = NO_RANGE;
    for (int i = std::max(first, 0); i < first + count; ++i) {
        if (const auto value = band(static_cast<size_t>(i))) {
            range.first = std::min(range.first, value->first - value->second);
            range.second = std::max(range.second, value->first + value->second);
        }
    }
    return range;
}
