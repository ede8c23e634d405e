/*
 * Builds a day's bars from a geometric random walk, driven by a splitmix64 generator seeded from
 * the symbol's name hash, the sample seed and the day. Each bar opens at the previous bar's close
 * and moves by a normal step with a weak drift back towards the base price. High, low and volume
 * each take further draws, so the order of the draws inside the loop fixes the output.
 */
#include "daypath.h"

#include "marketclock.h"

#include <algorithm>
#include <cmath>

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(quint64 state)
        : mState(state) {}

    quint64 next() {
        quint64 z = (mState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Box-Muller; one of the pair is dropped to keep the sequence simple.
    double normal() {
        // uniform() can return exactly 0, whose logarithm is infinite; the floor keeps the result
        // finite.
        const double u1 = std::max(uniform(), 1e-300);
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

private:
    quint64 mState;
};

quint64 nameHash(const QString &name) {
    quint64 h = 1469598103934665603ULL; // FNV-1a: Qt's qHash is seeded per process
    for (const char c : name.toUtf8()) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

// Busy at the open and the close, quieter at midday.
double intradayVolumeFactor(size_t index, size_t count) {
    // x runs from 0 at the first bar to 1 at the last, giving 0.6 + 3.2(x - 0.5)². That is 1.4 at
    // both ends and 0.6 in the middle, and a one-bar day gets 0.6.
    const double x = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0.5;
    return 0.6 + 1.6 * (x - 0.5) * (x - 0.5) * 4.0 / 2.0;
}

} // namespace

double roundPrice(const SymbolSpec &instrument, double price) {
    const double scale = std::pow(10.0, instrument.mDecimals);
    // With two decimals, 12.347 becomes 12.35. The floor of one unit keeps a tiny price from
    // rounding to 0, so 0.003 gives 0.01.
    return std::max(std::round(price * scale) / scale, 1.0 / scale);
}

std::vector<Bar> dayPath(const SymbolSpec &instrument, quint64 seed, int64_t ymd, double openFrom) {
    std::vector<Bar> bars;
    if (!isWeekday(ymd) || openFrom <= 0) {
        return bars;
    }
    // The same name, seed and day always give the same generator state, whatever other days were
    // generated.
    Random random(nameHash(instrument.mName) ^ (seed * 0xD1B54A32D192ED03ULL) ^ (static_cast<quint64>(ymd) << 20));
    const std::vector<int> &minutes = sessionMinutes(instrument.mIsFx);
    // A weak pull towards the base price keeps a year-long walk within a plausible range.
    const double pull = 1.0 / (static_cast<double>(minutes.size()) * 60.0);
    const double logBase = std::log(instrument.mBasePrice);
    // The first open gaps from openFrom by a draw of twice the per-minute volatility.
    double price = openFrom * std::exp(instrument.mSigma * 2.0 * random.normal());
    bars.reserve(minutes.size());
    for (size_t i = 0; i < minutes.size(); ++i) {
        // price carries over from the previous iteration, so each open equals the previous bar's
        // close.
        const double open = roundPrice(instrument, price);
        const double drift = -pull * (std::log(price) - logBase);
        price *= std::exp(drift + instrument.mSigma * random.normal());
        const double close = roundPrice(instrument, price);
        const double high = roundPrice(instrument, std::max(open, close) *
                                                       std::exp(std::abs(random.normal()) * instrument.mSigma * 0.6));
        const double low = roundPrice(instrument, std::min(open, close) *
                                                      std::exp(-std::abs(random.normal()) * instrument.mSigma * 0.6));
        double volume = static_cast<double>(instrument.mBaseVolume) * intradayVolumeFactor(i, minutes.size()) *
                        std::exp(0.5 * random.normal());
        if (!instrument.mIsFx && minutes[i] == 1445) {
            volume *= 8.0; // the closing auction
        }
        // The clamps keep high at or above, and low at or below, both open and close after
        // rounding. Volume is at least 1.
        bars.emplace_back(ymd, minutes[i] * 100LL, open, std::max(high, std::max(open, close)),
                          std::min(low, std::min(open, close)), close, std::max<int64_t>(1, std::llround(volume)));
    }
    return bars;
}
