#include "stdindicator.h"

#include "analysis/slidingsum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

STDIndicator::STDIndicator()
    : Indicator(QStringLiteral("Standard Deviation"))
    , mMA(std::make_unique<MAIndicator>()) {
    mPeriod = 40;
    mMA->mPeriod = mPeriod;
    mMA->mEnabled = true;
}

bool STDIndicator::updateData() {
    return guardedUpdate("STD update ", [this](const std::vector<Bar> &bars) {
        mMA->updateData();
        const size_t n = bars.size();
        const int period = mPeriod;
        if (period < 2 || static_cast<size_t>(period) >= n) {
            resizeSeries(mValues, n);
            return false;
        }
        const auto length = static_cast<size_t>(period);
        const size_t start = prepareUpdate(mValues, length - 1, n);
        const Series &means = mMA->mValues;
        if (means.size() != n || !hasValue(means[start]) || !hasValue(means[n - 1])) {
            throw MissingValue("no mean at slot " + std::to_string(start));
        }
        fillDeviations(getCloses(), start);
        return true;
    });
}

namespace {

// Twice the population deviation of the window of `length` closes ending at b about mean, summed
// in the window's own order: the formula itself, for the slots the running sums cannot vouch for.
double windowDeviation(std::span<const double> closes, size_t b, size_t length, double mean) {
    double squares = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const double d = closes[b - i] - mean;
        squares += d * d;
    }
    return 2.0 * std::sqrt(squares / static_cast<double>(length));
}

// A value the running sums give may differ from the formula's by this share of the price at most
// (ten times below the tolerance the values promise).
constexpr double DRIFT_PER_PRICE = 1e-10;

} // namespace

// The sums of the closes' offsets from the anchor's close, y, and of their squares slide along the
// bars; the squares about the mean m follow as Σy² - 2dΣy + N·d² with d = m - anchor. Where the
// bound on their rounding, carried through the square root, could exceed DRIFT_PER_PRICE of the
// price (a window at nearly one price, where the root magnifies any residue), the window is summed
// as the formula has it.
void STDIndicator::fillDeviations(std::span<const double> closes, size_t start) {
    const size_t length = static_cast<size_t>(mPeriod);
    const double count = mPeriod;
    const double perBar = 1.0 / count;
    const double *means = mMA->mValues.data();
    double *values = mValues.data();
    const double eps = std::numeric_limits<double>::epsilon();
    std::vector<size_t> formulaSlots;
    size_t b = anchorSlot(start, length - 1);
    while (b < closes.size()) {
        const double anchor = closes[b];
        SlidingSum offsets;
        SlidingSum squares;
        for (size_t i = b + 1 - length; i <= b; ++i) {
            const double y = closes[i] - anchor;
            offsets.add(y);
            squares.add(y * y);
        }
        const size_t segmentEnd = std::min(closes.size(), b - b % SUM_ANCHOR_EVERY + SUM_ANCHOR_EVERY);
        for (;; ++b) {
            if (b >= start) {
                const double mean = means[b];
                const double d = mean - anchor;
                const double s1 = offsets.sum();
                const double s2 = squares.sum();
                const double q = s2 - 2.0 * d * s1 + count * d * d;
                const double bound = squares.errorBound() + 2.0 * std::abs(d) * offsets.errorBound() +
                                     4.0 * eps * (s2 + 2.0 * std::abs(d * s1) + count * d * d);
                const double tolerance = DRIFT_PER_PRICE * std::abs(mean);
                // The value 2·sqrt(q/N) moves by bound / sqrt(q·N) at most for a change of q by bound.
                const bool vouched = q > 0.0 && bound * bound < tolerance * tolerance * q * count;
                values[b] = vouched ? 2.0 * std::sqrt(q * perBar) : 0.0;
                if (!vouched) {
                    formulaSlots.push_back(b);
                }
            }
            if (b + 1 >= segmentEnd) {
                break;
            }
            const double entering = closes[b + 1] - anchor;
            const double leaving = closes[b + 1 - length] - anchor;
            offsets.slide(entering, leaving);
            squares.slide(entering * entering, leaving * leaving);
        }
        b = segmentEnd;
    }
    for (const size_t slot : formulaSlots) {
        values[slot] = windowDeviation(closes, slot, length, means[slot]);
    }
}

void STDIndicator::resetData() {
    mValues.clear();
    mMA->resetData();
}

bool STDIndicator::setPeriod(int period) {
    if (period == mPeriod) {
        return false;
    }
    mPeriod = period;
    const bool average = mMA->setPeriod(period);
    mValues.clear();
    const bool own = updateData();
    return average || own;
}

void STDIndicator::setSymbol(Symbol *symbol) {
    Indicator::setSymbol(symbol);
    mMA->setSymbol(symbol);
}

void STDIndicator::setSymTF(SymTF *symTF) {
    Indicator::setSymTF(symTF);
    mMA->setSymTF(symTF);
}

QString STDIndicator::getFullName() const {
    return QStringLiteral("Standard Deviation(%1)").arg(mPeriod);
}
