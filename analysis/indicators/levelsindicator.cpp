#include "levelsindicator.h"

#include "core/symbol.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<ParamSpec, 1> PARAMS{{
    {ParamKind::Colour, "Color"},
}};
} // namespace

LevelsIndicator::LevelsIndicator()
    : Indicator(QStringLiteral("Support/ Resistance")) {
    mEnabled = true;
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool LevelsIndicator::updateData() {
    // No level finder yet: nothing new to copy, and no levels are made up in its place.
    return false;
}

std::pair<double, double> LevelsIndicator::getMinMax(int /*first*/, int /*count*/) const {
    if (!mLevels.empty()) {
        const auto [low, high] = std::minmax_element(mLevels.begin(), mLevels.end());
        return {*low, *high};
    }
    if (mSymbol != nullptr && !mSymbol->mT1Bars.empty()) {
        const double close = mSymbol->mT1Bars.back().mClose;
        return {close, close};
    }
    return NO_RANGE;
}

std::span<const ParamSpec> LevelsIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget LevelsIndicator::paramTarget(int /*index*/) {
    return &mColor;
}
