#include "macdindicator.h"

#include "analysis/averages.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ParamSpec, 5> PARAMS{{
    {ParamKind::Colour, "MACD Color"},
    {ParamKind::Colour, "Signal Color"},
    {ParamKind::Integer, "Period", ParamChange::Period},
    {ParamKind::Integer, "Fast Period", ParamChange::Recompute},
    {ParamKind::Integer, "Slow Period", ParamChange::Recompute},
}};

// The first slot to compute: the last stored one, or an earlier one when the slots before it were
// left empty (too few bars, or a stopped update), but never before `first`.
size_t resumeSlot(const Series &series, size_t first) {
    size_t start = series.empty() ? first : std::max(first, series.size() - 1);
    while (start > first && !hasValue(series[start - 1])) {
        --start;
    }
    return start;
}

} // namespace

MACDIndicator::MACDIndicator()
    : Indicator(QStringLiteral("MACD")) {
    mEnabled = true;
    mPeriod = 9;
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool MACDIndicator::updateData() {
    return guardedUpdate("MACD update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        if (n < static_cast<size_t>(std::max(mSlowPeriod, 1))) {
            resizeSeries({&mMACD, &mSignal}, n);
            return false;
        }
        const auto signalPeriod = static_cast<size_t>(std::max(mPeriod, 1));
        if (mMACD.size() > n) {
            mMACD.clear();
        }
        const size_t start = resumeSlot(mMACD, signalPeriod - 1);
        if (start + 1 < mSignal.size()) {
            // The histogram restarts before the signal's last stored slot: the signal follows.
            mSignal.clear();
        }
        resizeSeries(mMACD, n);
        EMA(getCloses(), mSlowEMA, mSlowPeriod, mFastEMA, mFastPeriod);
        differenceEMA(mFastEMA, mSlowEMA, mMACD, start, mSignal, mPeriod);
        return true;
    });
}

void MACDIndicator::resetData() {
    mMACD.clear();
    mSignal.clear();
    mSlowEMA.clear();
    mFastEMA.clear();
}

QString MACDIndicator::getFullName() const {
    return QStringLiteral("MACD(%1,%2,%3)").arg(mPeriod).arg(mFastPeriod).arg(mSlowPeriod);
}

std::span<const ParamSpec> MACDIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget MACDIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mMACDColor;
    case 1:
        return &mSignalColor;
    case 2:
        return &mPeriod;
    case 3:
        return &mFastPeriod;
    default:
        return &mSlowPeriod;
    }
}
