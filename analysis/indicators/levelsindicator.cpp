/*
 * Holds the support and resistance prices of the chart's timeframe, fetched by updateData from the
 * symbol's level finder; getMinMax lets them stretch the price range only while the symbol is
 * live, and the colour is the one parameter.
 */
#include "levelsindicator.h"

#include "analysis/symlevels.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"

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
    if (!mEnabled || mSymbol == nullptr) {
        return false;
    }
    try {
        // The window's timeframe, when there is a window, wins over the symbol's own.
        const int tf = mSymbol->mWindow != nullptr ? mSymbol->mWindow->windowTF() : mSymbol->mTF;
        mLevels = symLevelsOf(mSymbol->mName).getLevels(tf);
        return true;
    } catch (const std::exception &error) {
        spdlog::error("{} ", error.what());
        return false;
    }
}

std::pair<double, double> LevelsIndicator::getMinMax(int /*first*/, int /*count*/) const {
    // The levels belong to the latest price: away from it they would squeeze the bars in view.
    if (mSymbol == nullptr || !mSymbol->mLive) {
        return NO_RANGE;
    }
    if (!mLevels.empty()) {
        const auto [low, high] = std::minmax_element(mLevels.begin(), mLevels.end());
        return {*low, *high};
    }
    // Without levels, the last one-minute close still pins the range to the current price.
    if (!mSymbol->mT1Bars.empty()) {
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
