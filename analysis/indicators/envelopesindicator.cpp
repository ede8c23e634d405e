/*
 * Wraps a moving-average indicator and offsets it by mDeviation percent on each side. Updates, the
 * period, the symbol and the timeframe are all handed to the inner average. getMinMax builds the
 * price range from the offset lines, and the parameter table maps edits onto the colour, the inner
 * period and the width.
 */
#include "envelopesindicator.h"

#include <array>

namespace {
// The order matches paramTarget: 0 is mColor, 1 is the inner average's period, and 2 is
// mDeviation. A width change asks only for a recompute.
constexpr std::array<ParamSpec, 3> PARAMS{{
    {ParamKind::Colour, "Envelopes Color"},
    {ParamKind::Integer, "Period", ParamChange::Period},
    {ParamKind::Real, "Envelopes Width in Percents", ParamChange::Recompute},
}};
} // namespace

EnvelopesIndicator::EnvelopesIndicator()
    : Indicator(QStringLiteral("Envelopes"))
    , mMAIdc(std::make_unique<MAIndicator>()) {
    mColor = 0xFF69F0AE;
    mMAIdc->mEnabled = true;
    mWrongTypeLog = WrongTypeLog::Silent;
}

// The inner update's result is not passed on; an enabled indicator always reports true.
bool EnvelopesIndicator::updateData() {
    if (!mEnabled) {
        return false;
    }
    mMAIdc->updateData();
    return true;
}

void EnvelopesIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mMAIdc->setSymbol(symbol);
}

void EnvelopesIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mMAIdc->setSymTF(symTF);
}

// The end is clamped to the middle series' length and the start to 0, and empty slots are skipped.
// If no slot has a value, NO_RANGE is returned.
std::pair<double, double> EnvelopesIndicator::getMinMax(int first, int count) const {
    std::pair<double, double> range = NO_RANGE;
    const Series &middle = mMAIdc->mValues;
    const auto end = std::min(middle.size(), static_cast<size_t>(std::max(first + count, 0)));
    for (auto i = static_cast<size_t>(std::max(first, 0)); i < end; ++i) {
        if (hasValue(middle[i])) {
            const double offset = middle[i] * mDeviation / 100.0;
            range.first = std::min(range.first, middle[i] - offset);
            range.second = std::max(range.second, middle[i] + offset);
        }
    }
    return range;
}

std::span<const ParamSpec> EnvelopesIndicator::paramSpecs() const {
    return PARAMS;
}

// Any index above 1 maps to mDeviation.
ParamTarget EnvelopesIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mColor;
    case 1:
        return &mMAIdc->mPeriod;
    default:
        return &mDeviation;
    }
}
