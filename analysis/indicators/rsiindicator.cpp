#include "rsiindicator.h"

#include <algorithm>

namespace {

double upMove(const Bar &bar) {
    return bar.mClose > bar.mOpen ? bar.mClose - bar.mOpen : 0.0;
}

double downMove(const Bar &bar) {
    return bar.mOpen >= bar.mClose ? bar.mOpen - bar.mClose : 0.0;
}

struct Moves {
    double up = 0.0;
    double down = 0.0;
};

// The sums over the window of `period` bars ending at bar b. Summed afresh for every slot: a
// running sum would leave rounding residue where the window holds no down move, and that zero
// decides between copying and computing.
Moves windowMoves(const std::vector<Bar> &bars, size_t b, size_t period) {
    Moves sums;
    for (size_t j = b + 1 - period; j <= b; ++j) {
        sums.up += upMove(bars[j]);
        sums.down += downMove(bars[j]);
    }
    return sums;
}

} // namespace

RSIIndicator::RSIIndicator()
    : Indicator(QStringLiteral("Relative Strength Index")) {
    mEnabled = true;
}

bool RSIIndicator::updateData() {
    return guardedUpdate("RSI update ", [this](const std::vector<Bar> &bars) {
        const size_t n = bars.size();
        const int period = mPeriod;
        if (period < 1 || n < static_cast<size_t>(period)) {
            resizeSeries(mValues, n);
            return false;
        }
        const auto length = static_cast<size_t>(period);
        const size_t start = prepareUpdate(mValues, length - 1, n);
        Moves previous;
        if (start >= length) {
            previous = windowMoves(bars, start - 1, length);
        }
        for (size_t b = start; b < n; ++b) {
            const Moves current = windowMoves(bars, b, length);
            if (current.down == 0.0 && previous.down == 0.0) {
                // Nothing to divide by: the value stays as it was (the first slot has nothing to
                // copy and stays empty).
                mValues[b] = b > 0 ? mValues[b - 1] : EMPTY_SLOT;
            } else {
                const double rs =
                    (previous.up * (period - 1) + current.up) / (previous.down * (period - 1) + current.down);
                mValues[b] = 100.0 - 100.0 / (1.0 + rs);
            }
            previous = current;
        }
        return true;
    });
}

QString RSIIndicator::getFullName() const {
    return QStringLiteral("RSI(%1)").arg(mPeriod);
}
