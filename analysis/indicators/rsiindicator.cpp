#include "rsiindicator.h"

#include "analysis/slidingsum.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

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

// The sums over the window of `period` bars ending at bar b, summed in the window's order: the
// formula itself, for the slots the running sums cannot vouch for.
Moves windowMoves(const std::vector<Bar> &bars, size_t b, size_t period) {
    Moves sums;
    for (size_t j = b + 1 - period; j <= b; ++j) {
        sums.up += upMove(bars[j]);
        sums.down += downMove(bars[j]);
    }
    return sums;
}

// upMove and downMove without a branch: the moves of a random walk go either way at random, and a
// branch that guesses wrong half the time costs more than the arithmetic (a comparison or max of
// doubles becomes one). close - open is above 0 exactly when close is above open and +0.0 when they
// are equal; a negative difference is masked to +0.0 by its sign bit. The values are the same.
double positivePart(double difference) {
    const auto bits = std::bit_cast<uint64_t>(difference);
    const auto negative = static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63);
    return std::bit_cast<double>(bits & ~negative);
}

double rising(const Bar &bar) {
    return positivePart(bar.mClose - bar.mOpen);
}

double falling(const Bar &bar) {
    return positivePart(bar.mOpen - bar.mClose);
}

// 1 for a move above 0, else 0, read from the bits: a comparison here becomes a branch, and the
// moves' zeros come at random. The moves are never negative, nor -0.0.
size_t moved(double move) {
    return static_cast<size_t>(std::bit_cast<uint64_t>(move) != 0);
}

// A value the running sums give may differ from the formula's by this share of the scale (100)
// at most, ten times below the tolerance the values promise.
constexpr double DRIFT_PER_SCALE = 1e-10;

// The window's sums kept by sliding, and how many of its bars moved down: a running sum leaves
// rounding residue where the window holds no down move, and that zero decides between copying
// and computing, so the count decides it exactly.
// and computing, so the count decides it exactly (and an empty side sums to exactly 0).
struct SlidingMoves {
    SlidingSum up;
    SlidingSum down;
    size_t upBars = 0;
    size_t downBars = 0;

    void add(const Bar &bar) {
        const double rise = rising(bar);
        const double fall = falling(bar);
        up.add(rise);
        down.add(fall);
        upBars += moved(rise);
        downBars += moved(fall);
    }

    void slide(const Bar &entering, const Bar &leaving) {
        const double riseIn = rising(entering);
        const double riseOut = rising(leaving);
        const double fallIn = falling(entering);
        const double fallOut = falling(leaving);
        up.slide(riseIn, riseOut);
        down.slide(fallIn, fallOut);
        upBars += moved(riseIn) - moved(riseOut);
        downBars += moved(fallIn) - moved(fallOut);
    }

    [[nodiscard]] Moves sums() const { return {upBars == 0 ? 0.0 : up.sum(), downBars == 0 ? 0.0 : down.sum()}; }
};

void fillSlot(Series &values, const std::vector<Bar> &bars, size_t b, size_t length, const SlidingMoves &before,
              const SlidingMoves &window) {
    if (window.downBars == 0 && before.downBars == 0) {
        // Nothing to divide by: the value stays as it was (the first slot has nothing to copy and
        // stays empty).
        values[b] = b > 0 ? values[b - 1] : EMPTY_SLOT;
        return;
    }
    const auto weight = static_cast<double>(length - 1);
    Moves previous = b >= length ? before.sums() : Moves{};
    Moves current = window.sums();
    const double gains = previous.up * weight + current.up;
    const double losses = previous.down * weight + current.down;
    // The value 100·gains/(gains + losses) moves by 100·drift/(gains + losses) at most.
    const double drift = (before.up.errorBound() + before.down.errorBound()) * weight + window.up.errorBound() +
                         window.down.errorBound() + 4.0 * std::numeric_limits<double>::epsilon() * (gains + losses);
    if (drift < DRIFT_PER_SCALE * (gains + losses)) {
        // 100 - 100 / (1 + gains / losses) with one division instead of two.
        values[b] = 100.0 * gains / (gains + losses);
        return;
    }
    previous = b >= length ? windowMoves(bars, b - 1, length) : Moves{};
    current = windowMoves(bars, b, length);
    const double rs = (previous.up * weight + current.up) / (previous.down * weight + current.down);
    values[b] = 100.0 - 100.0 / (1.0 + rs);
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
        fillValues(bars, prepareUpdate(mValues, length - 1, n));
        return true;
    });
}

// The window sums slide from anchor to anchor; each anchor sums the window before it afresh (the
// previous sums of its first slot) and slides one bar on.
void RSIIndicator::fillValues(const std::vector<Bar> &bars, size_t start) {
    const auto length = static_cast<size_t>(mPeriod);
    size_t b = anchorSlot(start, length - 1);
    while (b < bars.size()) {
        SlidingMoves window;
        for (size_t j = b + 1 - length; j < b; ++j) {
            window.add(bars[j]);
        }
        SlidingMoves before;
        if (b >= length) {
            window.add(bars[b - length]);
            before = window;
            window.slide(bars[b], bars[b - length]);
        } else {
            window.add(bars[b]);
        }
        const size_t segmentEnd = std::min(bars.size(), b - b % SUM_ANCHOR_EVERY + SUM_ANCHOR_EVERY);
        for (;; ++b) {
            if (b >= start) {
                fillSlot(mValues, bars, b, length, before, window);
            }
            if (b + 1 >= segmentEnd) {
                break;
            }
            before = window;
            window.slide(bars[b + 1], bars[b + 1 - length]);
        }
        b = segmentEnd;
    }
}

QString RSIIndicator::getFullName() const {
    return QStringLiteral("RSI(%1)").arg(mPeriod);
}
