/*
 * Computes the ADX family from the bars, reusing stored slots on each update. updateData first
 * forces the inner ATR to update, then decides whether the stored series can be resumed, and hands
 * each slot from the resume point on to computeSlot. Running carries the sums and the average from
 * one slot to the next. The ATR's smoothed series sets the divisor of the movements, and the
 * symbol and timeframe setters pass through to the ATR so that both read the same bars.
 */
#include "adxindicator.h"

#include <array>
#include <cmath>

namespace {

// The order here matches the indices of paramTarget: 0 to 2 are the three colours, and 3 (or any
// other index) is mPeriod.
constexpr std::array<ParamSpec, 4> PARAMS{{
    {ParamKind::Colour, "Color"},
    {ParamKind::Colour, "DMPlus Color"},
    {ParamKind::Colour, "DMMinus Color"},
    {ParamKind::Integer, "Period", ParamChange::Period},
}};

// The first slot of the ATR's 3-bar average.
constexpr size_t FIRST_ATR_SLOT = 2;

// True once the ATR's 3-bar average has reached and filled slot 2. updateData compares this before
// and after the ATR update to see the ATR's first values appear.
bool hasAtr(const Series &smoothed) {
    return smoothed.size() > FIRST_ATR_SLOT && hasValue(smoothed[FIRST_ATR_SLOT]);
}

} // namespace

ADXIndicator::ADXIndicator()
    : Indicator(QStringLiteral("Average Directional Index"))
    , mATR(std::make_unique<ATRIndicator>()) {
    mEnabled = true;
    mColor = 0xFF6495ED;
    mATR->mEnabled = true;
    mWrongTypeLog = WrongTypeLog::Silent;
}

bool ADXIndicator::updateData() {
    return guardedUpdate("ADX update ", [this](const std::vector<Bar> &bars) {
        // Read before forceUpdate, so that the change from no ATR to ATR within this update can be
        // told apart.
        const bool hadAtr = hasAtr(mATR->mSmoothed);
        mATR->forceUpdate();
        const size_t n = bars.size();
        // With fewer than two bars no move can be measured, because each slot needs bar i - 1; the
        // series are only sized to the bar count.
        if (n < 2) {
            resizeOwnSeries(n);
            return false;
        }
        if (mPlusDM.size() > n || (!hadAtr && hasAtr(mATR->mSmoothed))) {
            // Slots of other bars, or slots computed before the ATR had values (with a divisor of
            // 1) that a full computation would divide by the ATR: start over.
            clearOwnSeries();
        }
        const int period = mPeriod;
        const size_t stored = mPlusDM.size();
        // The last stored slot is computed again, since its bar may have changed. For example,
        // with 10 stored slots, start is 9 and Running is seeded from slot 8. With two or fewer
        // stored slots, computation starts at slot 1.
        const size_t start = stored > 2 ? stored - 1 : 1;
        resizeOwnSeries(n);
        // Slot 0 has no previous bar, so each series is seeded with 0.0 there, but only while it
        // is still empty.
        if (!hasValue(mPlusDM[0])) {
            for (Series *series : {&mPlusDM, &mMinusDM, &mPlusDI, &mMinusDI, &mADX}) {
                (*series)[0] = 0.0;
            }
        }
        // The running sums and the average stay in registers from slot to slot.
        Running running{valueAt(mPlusDM, static_cast<std::ptrdiff_t>(start) - 1),
                        valueAt(mMinusDM, static_cast<std::ptrdiff_t>(start) - 1),
                        valueAt(mADX, static_cast<std::ptrdiff_t>(start) - 1)};
        for (size_t i = start; i < n; ++i) {
            computeSlot(bars, i, period, running);
        }
        return true;
    });
}

void ADXIndicator::computeSlot(const std::vector<Bar> &bars, size_t i, int period, Running &running) {
    const double up = bars[i].mHigh - bars[i - 1].mHigh;
    const double down = bars[i - 1].mLow - bars[i].mLow;
    // Both tests evaluated, without a branch that the bars' random ups and downs would mislead.
    const bool plus = (up > down) & (up > 0.0);
    const bool minus = (down > up) & (down > 0.0);
    const double plusMove = plus ? up : 0.0;
    const double minusMove = minus ? down : 0.0;
    const double plusBefore = running.plusDM;
    const double minusBefore = running.minusDM;
    // Up to slot period the moves are plainly summed; after it, Wilder's form is used. With period
    // 14, slots 1 to 14 sum, and slot 15 is prev - prev/14 + move.
    const bool accumulating = i <= static_cast<size_t>(period);
    if (accumulating) {
        running.plusDM = plusBefore + plusMove;
        running.minusDM = minusBefore + minusMove;
    } else {
        running.plusDM = plusBefore - plusBefore / period + plusMove;
        running.minusDM = minusBefore - minusBefore / period + minusMove;
    }
    mPlusDM[i] = running.plusDM;
    mMinusDM[i] = running.minusDM;
    const Series &atr = mATR->mSmoothed;
    // Dividing by ATR*period/100 makes the DI a percentage. For example, ATR 2 and period 14 give
    // a scale of 0.28, so a DM sum of 5.6 gives a DI of 20. When there is no usable ATR value, the
    // divisor is 1.
    const double scale = i < atr.size() && hasValue(atr[i]) && atr[i] != 0.0 ? atr[i] * period / 100.0 : 1.0;
    const double plusDI = running.plusDM / scale;
    const double minusDI = running.minusDM / scale;
    mPlusDI[i] = plusDI;
    mMinusDI[i] = minusDI;
    const double total = plusDI + minusDI;
    // No directional movement at all: no spread either (0 rather than 0/0, which would poison
    // every later average).
    const double dx = total == 0.0 ? 0.0 : std::abs(plusDI - minusDI) / total * 100.0;
    // While accumulating, the ADX is the slot's own DX. After that it is a Wilder average: with
    // period 14, a previous value of 20 and a DX of 34, (13*20 + 34)/14 = 21.
    running.adx = accumulating ? dx : ((period - 1) * running.adx + dx) / period;
    mADX[i] = running.adx;
}

// The ATR is cleared as well, so that the next update rebuilds both from the first bar.
void ADXIndicator::resetData() {
    clearOwnSeries();
    mATR->resetData();
}

void ADXIndicator::clearOwnSeries() {
    for (Series *series : {&mPlusDM, &mMinusDM, &mPlusDI, &mMinusDI, &mADX}) {
        series->clear();
    }
}

void ADXIndicator::resizeOwnSeries(size_t n) {
    for (Series *series : {&mPlusDM, &mMinusDM, &mPlusDI, &mMinusDI, &mADX}) {
        resizeSeries(*series, n);
    }
}

// Forwarded so that the inner ATR reads the same bars as the ADX.
void ADXIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mATR->setSymbol(symbol);
}

void ADXIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mATR->setSymTF(symTF);
}

QString ADXIndicator::getFullName() const {
    return QStringLiteral("ADX(%1)").arg(mPeriod);
}

std::span<const ParamSpec> ADXIndicator::paramSpecs() const {
    return PARAMS;
}

// Any index above 2 maps to mPeriod.
ParamTarget ADXIndicator::paramTarget(int index) {
    switch (index) {
    case 0:
        return &mColor;
    case 1:
        return &mPlusDIColor;
    case 2:
        return &mMinusDIColor;
    default:
        return &mPeriod;
    }
}
