#include "ichimokuindicator.h"

#include "analysis/windowextreme.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::array<ParamSpec, 8> PARAMS{{
    {ParamKind::Colour, "Tenkansen Color"},
    {ParamKind::Colour, "Kijunsen Color"},
    {ParamKind::Colour, "ChikouSpan Color"},
    {ParamKind::Colour, "Up Kumo Color"},
    {ParamKind::Colour, "Down Kumo Color"},
    {ParamKind::Integer, "Tenkansen Period", ParamChange::Recompute},
    {ParamKind::Integer, "Kijunsen Period", ParamChange::Recompute},
    {ParamKind::Integer, "SenkouSpanB Period", ParamChange::Recompute},
}};

// One line: the midpoint of the highest high (never below 0.0) and the lowest low of the last
// period bars, or 0.0 while there are fewer bars than that.
class MidpointLine {
public:
    MidpointLine(const std::vector<Bar> &bars, int period, Series &line)
        : mRange(bars, static_cast<size_t>(std::max(period, 1)))
        , mFirstFull(static_cast<size_t>(std::max(period, 1)) - 1)
        , mLine(line.data()) {}

    void fill(size_t i) {
        if (i < mFirstFull) {
            mLine[i] = 0.0;
            return;
        }
        mRange.moveTo(i);
        mLine[i] = (std::max(0.0, mRange.high()) + std::min(std::numeric_limits<double>::max(), mRange.low())) / 2.0;
    }

private:
    WindowRange mRange;
    size_t mFirstFull;
    double *mLine;
};

} // namespace

IchimokuIndicator::IchimokuIndicator()
    : Indicator(QStringLiteral("Ichimoku")) {
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool IchimokuIndicator::updateData() {
    return guardedUpdate("Ichimoku update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        if (mTenkan.size() > n) {
            // The bars were replaced by fewer without a reset: the slots belong to other bars.
            resetData();
        }
        // The last stored slot is recomputed (its bar may have changed in place); slot 0 is never
        // written.
        const size_t from = std::max<size_t>(mTenkan.size(), 2) - 1;
        resizeSeries({&mTenkan, &mKijun, &mSenkouB}, n);
        // The three lines in one pass: each bar is read once for all of them.
        MidpointLine tenkan(bars, mTenkanPeriod, mTenkan);
        MidpointLine kijun(bars, mKijunPeriod, mKijun);
        MidpointLine senkouB(bars, mSenkouBPeriod, mSenkouB);
        for (size_t i = from; i < n; ++i) {
            tenkan.fill(i);
            kijun.fill(i);
            senkouB.fill(i);
        }
        return true;
    });
}

void IchimokuIndicator::resetData() {
    mTenkan.clear();
    mKijun.clear();
    mSenkouB.clear();
}

std::pair<double, double> IchimokuIndicator::getMinMax(int first, int count) const {
    std::pair<double, double> range = NO_RANGE;
    // Only bars past both the kijun and the senkou B period count: the cloud painted there is
    // displaced by the kijun period and needs a full senkou B window.
    const int begin = std::max({first, mKijunPeriod + 1, mSenkouBPeriod + 1});
    for (const Series *line : {&mTenkan, &mKijun, &mSenkouB}) {
        widenRange(range, *line, begin, first + count - begin);
    }
    return range;
}

std::span<const ParamSpec> IchimokuIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget IchimokuIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mTenkanColor;
    case 1:
        return &mKijunColor;
    case 2:
        return &mChikouColor;
    case 3:
        return &mUpKumoColor;
    case 4:
        return &mDownKumoColor;
    case 5:
        return &mTenkanPeriod;
    case 6:
        return &mKijunPeriod;
    default:
        return &mSenkouBPeriod;
    }
}
