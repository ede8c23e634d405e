#include "parabolicsarindicator.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<ParamSpec, 3> PARAMS{{
    {ParamKind::Colour, "Color"},
    {ParamKind::Real, "Step", ParamChange::Recompute},
    {ParamKind::Real, "Maximum", ParamChange::Recompute},
}};
} // namespace

ParabolicSARIndicator::ParabolicSARIndicator()
    : Indicator(QStringLiteral("Parabolic SAR")) {
    mColor = 0xFF3F51B5;
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool ParabolicSARIndicator::updateData() {
    return guardedUpdate("Parabolic SAR update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        if (mValues.size() > n) {
            // The bars were replaced by fewer without a reset: the slots belong to other bars.
            mValues.clear();
        }
        if (mValues.size() <= 1) {
            // Slot 0 depends on the first bar alone, which may still be changing.
            mValues.clear();
            startFresh(bars[0]);
        } else {
            mExtreme = mBeforeLast.extreme;
            mAF = mBeforeLast.af;
            mSAR = mBeforeLast.sar;
        }
        const size_t start = std::max<size_t>(mValues.size() - 1, 1);
        resizeSeries(mValues, n);
        for (size_t i = start; i < n; ++i) {
            if (i + 1 == n) {
                mBeforeLast = {mExtreme, mAF, mSAR};
            }
            computeSlot(bars, i);
        }
        return true;
    });
}

void ParabolicSARIndicator::startFresh(const Bar &first) {
    const bool rising = first.mClose > first.mOpen;
    mSAR = rising ? first.mLow : first.mHigh;
    mExtreme = rising ? first.mHigh : first.mLow;
    mAF = mStep;
    mValues.push_back(mSAR);
}

void ParabolicSARIndicator::computeSlot(const std::vector<Bar> &bars, size_t i) {
    const double prev = valueAt(mValues, static_cast<std::ptrdiff_t>(i) - 1);
    const Bar &p = bars[i - 1];
    const Bar &c = bars[i];
    double sar = prev + mAF * (mExtreme - prev);
    // The direction is not stored: a previous SAR above the previous low means a falling trend.
    if (prev > p.mLow) {
        if (sar > c.mHigh) {
            sar = std::max(sar, p.mHigh);
            if (c.mLow < mExtreme) {
                mExtreme = c.mLow;
                mAF = std::min(mAF + mStep, mMaximum);
            }
        } else {
            sar = std::min({mExtreme, p.mLow, c.mLow});
            mAF = mStep;
            mExtreme = c.mHigh;
        }
    } else {
        if (sar < c.mLow) {
            sar = std::min(sar, p.mLow);
            if (c.mHigh > mExtreme) {
                mExtreme = c.mHigh;
                mAF = std::min(mAF + mStep, mMaximum);
            }
        } else {
            sar = std::max({mExtreme, p.mHigh, c.mHigh});
            mAF = mStep;
            mExtreme = c.mLow;
        }
    }
    mValues[i] = sar;
    mSAR = sar;
}

std::span<const ParamSpec> ParabolicSARIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget ParabolicSARIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mColor;
    case 1:
        return &mStep;
    default:
        return &mMaximum;
    }
}
