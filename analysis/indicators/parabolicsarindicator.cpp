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
        // The running state stays in registers through the loop (members would be stored and
        // read back at every bar, as the series may alias them).
        State state{mExtreme, mAF, mSAR};
        double *values = mValues.data();
        for (size_t i = start; i < n; ++i) {
            if (i + 1 == n) {
                mBeforeLast = state;
            }
            values[i] = step(state, bars[i - 1], bars[i]);
        }
        mExtreme = state.extreme;
        mAF = state.af;
        mSAR = state.sar;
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

// The SAR of bar c after bar p; state holds the SAR of p (the previous slot) and is moved on.
double ParabolicSARIndicator::step(State &state, const Bar &p, const Bar &c) const {
    const double prev = state.sar;
    double sar = prev + state.af * (state.extreme - prev);
    // The direction is not stored: a previous SAR above the previous low means a falling trend.
    if (prev > p.mLow) {
        if (sar > c.mHigh) {
            sar = std::max(sar, p.mHigh);
            if (c.mLow < state.extreme) {
                state.extreme = c.mLow;
                state.af = std::min(state.af + mStep, mMaximum);
            }
        } else {
            sar = std::min({state.extreme, p.mLow, c.mLow});
            state.af = mStep;
            state.extreme = c.mHigh;
        }
    } else {
        if (sar < c.mLow) {
            sar = std::min(sar, p.mLow);
            if (c.mHigh > state.extreme) {
                state.extreme = c.mHigh;
                state.af = std::min(state.af + mStep, mMaximum);
            }
        } else {
            sar = std::max({state.extreme, p.mHigh, c.mHigh});
            state.af = mStep;
            state.extreme = c.mLow;
        }
    }
    state.sar = sar;
    return sar;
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
