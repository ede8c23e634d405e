#include "ichimokuindicator.h"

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

// Indices of a sliding window whose front is the extreme: an index leaves the back when a newer
// bar is at least as extreme, and the front when it slides out, so each bar enters and leaves
// once however long the period.
class WindowExtreme {
public:
    explicit WindowExtreme(size_t capacity) { mIndices.reserve(capacity); }

    template <typename AtLeastAsExtreme>
    void push(size_t index, AtLeastAsExtreme atLeastAsExtreme) {
        while (mIndices.size() > mFront && atLeastAsExtreme(index, mIndices.back())) {
            mIndices.pop_back();
        }
        mIndices.push_back(index);
    }

    // The extreme of the window starting at first.
    size_t front(size_t first) {
        while (mIndices[mFront] < first) {
            ++mFront;
        }
        return mIndices[mFront];
    }

private:
    std::vector<size_t> mIndices;
    size_t mFront = 0;
};

// Writes slots from ... n - 1 of one line: the midpoint of the highest high (never below 0.0) and
// the lowest low of the last period bars, or 0.0 while there are fewer bars than that.
void fillMidpoints(const std::vector<Bar> &bars, int period, size_t from, Series &line) {
    const size_t n = bars.size();
    const auto length = static_cast<size_t>(std::max(period, 1));
    const size_t firstFull = std::max(from, length - 1);
    for (size_t i = from; i < std::min(firstFull, n); ++i) {
        line[i] = 0.0;
    }
    if (firstFull >= n) {
        return;
    }
    WindowExtreme highest(n - firstFull + length);
    WindowExtreme lowest(n - firstFull + length);
    const auto higher = [&bars](size_t a, size_t b) { return bars[a].mHigh >= bars[b].mHigh; };
    const auto lower = [&bars](size_t a, size_t b) { return bars[a].mLow <= bars[b].mLow; };
    for (size_t j = firstFull + 1 - length; j < firstFull; ++j) {
        highest.push(j, higher);
        lowest.push(j, lower);
    }
    for (size_t i = firstFull; i < n; ++i) {
        highest.push(i, higher);
        lowest.push(i, lower);
        const size_t first = i + 1 - length;
        const double high = std::max(0.0, bars[highest.front(first)].mHigh);
        const double low = std::min(std::numeric_limits<double>::max(), bars[lowest.front(first)].mLow);
        line[i] = (high + low) / 2.0;
    }
}

} // namespace

IchimokuIndicator::IchimokuIndicator()
    : Indicator(QStringLiteral("Ichimoku")) {
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool IchimokuIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    const std::vector<Bar> &bars = getBars();
    const size_t n = bars.size();
    if (n == 0) {
        return false;
    }
    return guarded("Ichimoku update ", [&] {
        if (mTenkan.size() > n) {
            // The bars were replaced by fewer without a reset: the slots belong to other bars.
            resetData();
        }
        // Slot 0 is never written, and the last stored slot is not recomputed.
        const size_t from = std::max<size_t>(mTenkan.size(), 1);
        for (Series *line : {&mTenkan, &mKijun, &mSenkouB}) {
            resizeSeries(*line, n);
        }
        fillMidpoints(bars, mTenkanPeriod, from, mTenkan);
        fillMidpoints(bars, mKijunPeriod, from, mKijun);
        fillMidpoints(bars, mSenkouBPeriod, from, mSenkouB);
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
