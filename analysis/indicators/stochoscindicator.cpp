#include "stochoscindicator.h"

#include "analysis/averages.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ParamSpec, 4> PARAMS{{
    {ParamKind::Colour, "Color"},
    {ParamKind::Colour, "Signal Color"},
    {ParamKind::Integer, "K Period", ParamChange::Recompute},
    {ParamKind::Integer, "D Period", ParamChange::Recompute},
}};

// Where the close of bar e lies within the range of the `period` bars ending there, 0 to 100.
double rawStochastic(const std::vector<Bar> &bars, size_t e, size_t period) {
    double highest = bars[e].mHigh;
    double lowest = bars[e].mLow;
    for (size_t j = e + 1 - period; j < e; ++j) {
        highest = std::max(highest, bars[j].mHigh);
        lowest = std::min(lowest, bars[j].mLow);
    }
    if (highest == lowest) {
        return 0.0;
    }
    return 100.0 * (bars[e].mClose - lowest) / (highest - lowest);
}

void zeroFirst(Series &series, size_t count) {
    std::fill_n(series.begin(), std::min(count, series.size()), 0.0);
}

} // namespace

void StochOsc(const std::vector<Bar> &bars, Series &k, Series &d, int kPeriod, int dPeriod) {
    const size_t n = bars.size();
    const auto kLength = static_cast<size_t>(std::max(kPeriod, 1));
    const auto dLength = static_cast<size_t>(std::max(dPeriod, 1));
    if (n < kLength) {
        k.assign(kLength, EMPTY_SLOT);
        d.assign(kLength, EMPTY_SLOT);
        return;
    }
    if (k.size() > n || (!k.empty() && !hasValue(k[0]))) {
        // Slots of other bars, or the empty slots of too few bars: both averages start over, so
        // that they do not resume past slots they never filled.
        k.clear();
        d.clear();
    }
    Series raw(n, EMPTY_SLOT);
    // Far enough back that the averaging window of the last stored %K slot is recomputed.
    size_t first = kLength - 1;
    const size_t reach = std::max(kLength, dLength);
    if (k.size() > reach) {
        first = std::max(first, k.size() - reach);
    }
    for (size_t e = first; e < n; ++e) {
        raw[e] = rawStochastic(bars, e, kLength);
    }
    if (!hasValue(raw[0])) {
        zeroFirst(raw, kLength);
    }
    MA(raw, k, dPeriod);
    if (!k.empty() && !hasValue(k[0])) {
        zeroFirst(k, kLength);
    }
    MA(k, d, dPeriod);
}

StochOscIndicator::StochOscIndicator()
    : Indicator(QStringLiteral("Stochastic Oscillator")) {
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool StochOscIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    const std::vector<Bar> &bars = getBars();
    if (bars.empty()) {
        return false;
    }
    return guarded("Stoch update ", [&] {
        StochOsc(bars, mK, mD, mKPeriod, mDPeriod);
        return true;
    });
}

void StochOscIndicator::resetData() {
    mK.clear();
    mD.clear();
}

QString StochOscIndicator::getFullName() const {
    return QStringLiteral("Stoch(%1,%2)").arg(mKPeriod).arg(mDPeriod);
}

std::span<const ParamSpec> StochOscIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget StochOscIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mColor;
    case 1:
        return &mSignalColor;
    case 2:
        return &mKPeriod;
    default:
        return &mDPeriod;
    }
}
