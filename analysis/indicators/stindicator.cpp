/*
 * Computes the trend line per bar from the owned ATR's smoothed series. updateData refreshes the
 * ATR first, then fills mValues from the first slot not yet stored; lineAt derives each slot from
 * the one before it. Symbol and timeframe changes are passed on to the ATR so both read the same
 * bars.
 */
#include "stindicator.h"

#include "core/logging.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ParamSpec, 2> PARAMS{{
    {ParamKind::Colour, "Uptrend Color"},
    {ParamKind::Colour, "Downtrend Color"},
}};

// With a midpoint of 100 and a smoothed ATR of 2, the bands sit at 96.4 and 103.6.
constexpr double BAND_WIDTH_IN_ATR = 1.8;

} // namespace

STIndicator::STIndicator()
    : Indicator(QStringLiteral("Trend"))
    , mATR(std::make_unique<ATRIndicator>()) {
    mEnabled = true;
    mColor = 0xFF3F51B5;
    mATR->mEnabled = true;
}

bool STIndicator::updateData() {
    return guardedUpdate("ST update ", [this](const std::vector<Bar> &bars) {
        // This runs first because lineAt reads the ATR's smoothed slots up to n - 1.
        mATR->updateData();
        const size_t n = bars.size();
        // More ATR slots than bars means they belong to other bars, so the ATR starts over and
        // nothing is filled.
        if (n < mATR->mSmoothed.size()) {
            spdlog::error("bars count missmatch");
            mATR->resetData();
            return false;
        }
        if (n < mValues.size()) {
            spdlog::error("bars count missmatchs with ST");
            mValues.clear();
        }
        // Slots left empty while the ATR had too few bars are not stored values: a fresh series and
        // one grown bar by bar both start at the ATR period.
        const size_t start = prepareUpdate(mValues, static_cast<size_t>(std::max(mATR->mPeriod, 0)), n);
        // Ascending order is required: each slot reads the value stored just before it.
        for (size_t i = start; i < n; ++i) {
            mValues[i] = lineAt(bars, i);
        }
        return true;
    });
}

double STIndicator::lineAt(const std::vector<Bar> &bars, size_t i) const {
    // A smoothed series shorter than the bars raises an error rather than leaving the slot empty.
    if (i >= mATR->mSmoothed.size()) {
        throw MissingValue("no ATR slot " + std::to_string(i) + " of " + std::to_string(mATR->mSmoothed.size()));
    }
    const double atr = mATR->mSmoothed[i];
    if (!hasValue(atr)) {
        return EMPTY_SLOT;
    }
    const Bar &bar = bars[i];
    const double mid = (bar.mHigh + bar.mLow) / 2.0;
    if (i == 0) {
        return mid;
    }
    const double lower = mid - BAND_WIDTH_IN_ATR * atr;
    const double upper = mid + BAND_WIDTH_IN_ATR * atr;
    // With an empty previous slot, prev is 0.0: for positive prices neither cross test fires and
    // lower > 0 picks the lower band.
    const double prev = hasValue(mValues[i - 1]) ? mValues[i - 1] : 0.0;
    const double close = bar.mClose;
    const double prevClose = bars[i - 1].mClose;
    if (close > prev && prevClose <= prev) {
        return lower; // crossed up: the line becomes support
    }
    if (close < prev && prevClose >= prev) {
        return upper; // crossed down: the line becomes resistance
    }
    if (lower > prev) {
        return lower; // support only ratchets up
    }
    if (upper < prev) {
        return upper; // resistance only ratchets down
    }
    return prev;
}

void STIndicator::resetData() {
    mValues.clear();
    mATR->resetData();
}

void STIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mATR->setSymbol(symbol);
}

void STIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mATR->setSymTF(symTF);
}

std::pair<double, double> STIndicator::getMinMax(int first, int count) const {
    std::pair<double, double> range = NO_RANGE;
    widenRange(range, mValues, first, count);
    return range;
}

std::span<const ParamSpec> STIndicator::paramSpecs() const {
    return PARAMS;
}

// Index 0 is the up colour; any other index selects the down colour, matching the order of PARAMS.
ParamTarget STIndicator::paramTarget(int index) {
    if (index == 0) {
        return &mColor;
    }
    return &mDownColor;
}
