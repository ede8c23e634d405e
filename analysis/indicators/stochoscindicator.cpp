#include "stochoscindicator.h"

#include "analysis/averages.h"
#include "analysis/windowextreme.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<ParamSpec, 4> PARAMS{{
    {ParamKind::Colour, "Color"},
    {ParamKind::Colour, "Signal Color"},
    {ParamKind::Integer, "K Period", ParamChange::Recompute},
    {ParamKind::Integer, "D Period", ParamChange::Recompute},
}};

// Where the bar's close lies within the range of its window, 0 to 100.
double rawStochastic(const Bar &bar, double highest, double lowest) {
    if (highest == lowest) {
        return 0.0;
    }
    return 100.0 * (bar.mClose - lowest) / (highest - lowest);
}

// The raw values of slots first ... n - 1. Those of the first kLength slots count as 0.0 (the
// warm-up), except with a window of one bar, which is complete at slot 0.
std::vector<double> rawValues(const std::vector<Bar> &bars, size_t first, size_t kLength) {
    std::vector<double> raw(bars.size() - first, 0.0);
    const size_t warmUp = kLength > 1 ? kLength : 0;
    forEachWindowRange(bars, kLength, std::max(first, warmUp), [&](size_t e, double highest, double lowest) {
        raw[e - first] = rawStochastic(bars[e], highest, lowest);
    });
    return raw;
}

// %K: the dLength-slot running average of the raw values, from the last stored slot on. The raw
// values are made only for the windows of the slots it computes, so an update costs the same
// however long the series.
void averageRaw(const std::vector<Bar> &bars, Series &k, size_t kLength, size_t dLength) {
    const size_t n = bars.size();
    const size_t start = prepareUpdate(k, dLength - 1, n);
    const size_t first = start + 1 - dLength;
    const std::vector<double> raw = rawValues(bars, first, kLength);
    const auto period = static_cast<double>(dLength);
    double sum = 0.0;
    for (size_t i = first; i <= start; ++i) {
        sum += raw[i - first];
    }
    k[start] = sum / period;
    for (size_t i = start + 1; i < n; ++i) {
        sum += raw[i - first] - raw[i - dLength - first];
        k[i] = sum / period;
    }
}

void zeroFirst(Series &series, size_t count) {
    std::fill_n(series.begin(), std::min(count, series.size()), 0.0);
}

} // namespace

void StochOsc(const std::vector<Bar> &bars, Series &k, Series &d, int kPeriod, int dPeriod) {
    const size_t n = bars.size();
    const auto kLength = static_cast<size_t>(std::max(kPeriod, 1));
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
    if (dPeriod >= 1 && n >= static_cast<size_t>(dPeriod)) {
        averageRaw(bars, k, kLength, static_cast<size_t>(dPeriod));
    } else {
        resizeSeries(k, n);
    }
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
    return guardedUpdate("Stoch update ", [this](const std::vector<Bar> &bars) {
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
