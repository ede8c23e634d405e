// The full computations keep running sums and read the bars in one pass; their values must stay
// those of the formulas summed window by window, within 1e-9 of the price scale, on the bars where
// running sums drift most: high price levels, long flat stretches, a volatile stretch ending in a
// flat one, and moves far below the price.

#include "analysis/averages.h"
#include "analysis/indicators/cciindicator.h"
#include "analysis/indicators/momentumindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "analysis/indicators/stdindicator.h"
#include "indicatorfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

struct Market {
    const char *why;
    double start; // first close
    double tick;  // prices move in whole ticks
    double moveTicks;
};

// A seeded walk in whole ticks with flat stretches of one price, a volatile burst ending in a flat
// stretch, a quiet stretch of single ticks, and bars that close at their open.
std::vector<Bar> marketBars(const Market &market, size_t count) {
    std::mt19937 random(11);
    std::normal_distribution<double> step(0.0, market.moveTicks);
    std::vector<Bar> bars;
    double close = market.start;
    for (size_t i = 0; i < count; ++i) {
        const size_t phase = i % 700;
        const bool flat = phase >= 300 && phase < 420;
        const bool burst = phase >= 200 && phase < 300;
        const bool quiet = phase >= 420 && phase < 520; // one tick up or down a bar
        const double open = close;
        if (quiet) {
            close = std::max(market.tick, close + (i % 2 == 0 ? market.tick : -market.tick));
        } else if (!flat && i % 13 != 0) {
            const double ticks = std::round(step(random) * (burst ? 40.0 : 1.0));
            close = std::max(market.tick, close + ticks * market.tick);
        }
        const double high = flat ? close : std::max(open, close) + market.tick;
        const double low = flat ? close : std::max(market.tick / 2, std::min(open, close) - market.tick);
        const auto minute = static_cast<int64_t>(i);
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, open, high,
                          low, close, 100);
    }
    return bars;
}

const Market MARKETS[] = {
    {"a stock at 25,000 in ticks of 50", 25000.0, 50.0, 1.0},
    {"a currency at 1.1 in ticks of 0.00001", 1.1, 0.00001, 3.0},
    {"an index at 1,200 in ticks of 0.01", 1200.0, 0.01, 20.0},
    {"a coin at 30,000 in ticks of 0.01 swinging by thousands of ticks", 30000.0, 0.01, 5000.0},
};

constexpr size_t BAR_COUNT = 3000;

double priceScale(const std::vector<Bar> &bars) {
    double scale = 0.0;
    for (const Bar &bar : bars) {
        scale = std::max(scale, std::abs(bar.mClose));
    }
    return scale;
}

void expectClose(const Series &actual, const Series &expected, double scale, const std::string &what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int reported = 0;
    for (size_t i = 0; i < expected.size() && reported < 5; ++i) {
        const bool same = hasValue(actual[i]) == hasValue(expected[i]) &&
                          (!hasValue(expected[i]) || std::abs(actual[i] - expected[i]) <= 1e-9 * scale);
        if (!same) {
            ADD_FAILURE() << what << " slot " << i << ": " << actual[i] << " instead of " << expected[i];
            ++reported;
        }
    }
}

// Twice the population deviation about the average of the window, as the formula sums it.
Series formulaDeviation(const std::vector<Bar> &bars, const Series &means, size_t period) {
    Series values(bars.size(), EMPTY_SLOT);
    for (size_t b = period - 1; b < bars.size(); ++b) {
        double squares = 0.0;
        for (size_t i = 0; i < period; ++i) {
            const double d = bars[b - i].mClose - means[b];
            squares += d * d;
        }
        values[b] = 2.0 * std::sqrt(squares / static_cast<double>(period));
    }
    return values;
}

Series formulaRsi(const std::vector<Bar> &bars, size_t period) {
    const auto sums = [&bars, period](size_t b) {
        std::pair<double, double> upDown{0.0, 0.0};
        for (size_t j = b + 1 - period; j <= b; ++j) {
            upDown.first += bars[j].mClose > bars[j].mOpen ? bars[j].mClose - bars[j].mOpen : 0.0;
            upDown.second += bars[j].mOpen >= bars[j].mClose ? bars[j].mOpen - bars[j].mClose : 0.0;
        }
        return upDown;
    };
    Series values(bars.size(), EMPTY_SLOT);
    std::pair<double, double> previous{0.0, 0.0};
    const auto weight = static_cast<double>(period - 1);
    for (size_t b = period - 1; b < bars.size(); ++b) {
        const auto [up, down] = sums(b);
        if (down == 0.0 && previous.second == 0.0) {
            values[b] = b > 0 ? values[b - 1] : EMPTY_SLOT;
        } else {
            const double rs = (previous.first * weight + up) / (previous.second * weight + down);
            values[b] = 100.0 - 100.0 / (1.0 + rs);
        }
        previous = {up, down};
    }
    return values;
}

// The mean deviation about the window's average and the index, summed from the window's last bar
// back as the formula has it.
std::pair<Series, Series> formulaCci(const std::vector<Bar> &bars, const Series &averages, size_t period) {
    Series meanDev(bars.size(), EMPTY_SLOT);
    Series values(bars.size(), EMPTY_SLOT);
    for (size_t i = period - 1; i < bars.size(); ++i) {
        double sum = 0.0;
        bool onePrice = true;
        for (size_t j = 0; j < period; ++j) {
            sum += std::abs(averages[i] - typicalPrice(bars[i - j]));
            onePrice = onePrice && typicalPrice(bars[i - j]) == typicalPrice(bars[i]);
        }
        meanDev[i] = onePrice ? 0.0 : 0.015 / static_cast<double>(period) * sum;
        values[i] = meanDev[i] == 0.0 ? (i > 0 ? values[i - 1] : EMPTY_SLOT)
                                      : (typicalPrice(bars[i]) - averages[i]) / meanDev[i];
    }
    // The 3-bar smoothing turns the leading empty slots into 0.0.
    for (size_t i = 0; i < values.size() && !hasValue(values[i]); ++i) {
        values[i] = 0.0;
    }
    return {meanDev, values};
}

class FullComputation : public ::testing::TestWithParam<int> {};

TEST_P(FullComputation, StandardDeviationIsTheWindowsFormula) {
    for (const Market &market : MARKETS) {
        Attached<STDIndicator> std(marketBars(market, BAR_COUNT));
        std.indicator.setPeriod(GetParam());
        ASSERT_TRUE(std.indicator.updateData()) << market.why;
        const Series expected =
            formulaDeviation(std.symbol.mT1Bars, std.indicator.mMA->mValues, static_cast<size_t>(GetParam()));
        expectClose(std.indicator.mValues, expected, priceScale(std.symbol.mT1Bars),
                    std::string(market.why) + " period " + std::to_string(GetParam()));
    }
}

TEST_P(FullComputation, RsiIsTheWindowsFormula) {
    for (const Market &market : MARKETS) {
        Attached<RSIIndicator> rsi(marketBars(market, BAR_COUNT));
        rsi.indicator.setPeriod(GetParam());
        rsi.indicator.updateData();
        expectClose(rsi.indicator.mValues, formulaRsi(rsi.symbol.mT1Bars, static_cast<size_t>(GetParam())), 100.0,
                    std::string(market.why) + " period " + std::to_string(GetParam()));
    }
}

TEST_P(FullComputation, CciIsTheWindowsFormula) {
    for (const Market &market : MARKETS) {
        Attached<CCIIndicator> cci(marketBars(market, BAR_COUNT));
        cci.indicator.setPeriod(GetParam());
        ASSERT_TRUE(cci.indicator.updateData()) << market.why;
        const auto [meanDev, values] =
            formulaCci(cci.symbol.mT1Bars, cci.indicator.mTypicalMA, static_cast<size_t>(GetParam()));
        const std::string what = std::string(market.why) + " period " + std::to_string(GetParam());
        expectClose(cci.indicator.mMeanDev, meanDev, priceScale(cci.symbol.mT1Bars), what + " mean deviation");
        // The index is at most period / 0.015 from 0, whatever the prices.
        expectClose(cci.indicator.mValues, values, GetParam() / 0.015, what + " index");
        EXPECT_EQ(std::count(meanDev.begin(), meanDev.end(), 0.0),
                  std::count(cci.indicator.mMeanDev.begin(), cci.indicator.mMeanDev.end(), 0.0))
            << what << ": the same windows copy the value before";
    }
}

TEST_P(FullComputation, MomentumOverARangeIsEveryBarsValue) {
    for (const Market &market : MARKETS) {
        Attached<MomentumIndicator> momentum(marketBars(market, BAR_COUNT));
        momentum.indicator.setPeriod(GetParam());
        Series expected(BAR_COUNT + 10, -1.0);
        Series actual = expected;
        for (size_t c = 5; c < BAR_COUNT; ++c) {
            expected[c] = momentum.indicator.valueOf(c).value_or(EMPTY_SLOT);
        }
        // A range reaching past the bars stops at the last bar.
        momentum.indicator.fillValues(actual, 5, BAR_COUNT + 10);
        for (size_t c = 0; c < expected.size(); ++c) {
            ASSERT_TRUE(hasValue(actual[c]) ? actual[c] == expected[c] : !hasValue(expected[c]))
                << market.why << " bar " << c << ": " << actual[c] << " instead of " << expected[c];
        }
    }
}

// Falls from 300 down to 0.3 (moves on very different grids of doubles) leave the window, then
// only rises follow: once neither window holds a fall the value is copied, however the sliding
// sum of the falls rounded on its way back to zero.
TEST(FullComputationRsi, AWindowWithoutFallsCopiesTheValueBefore) {
    const std::vector<double> falls = {300.0, 150.0, 60.0, 20.0, 5.0, 1.3, 0.9, 0.41, 0.37, 0.301};
    std::vector<Bar> bars;
    for (int i = 0; i < 90; ++i) {
        const auto at = static_cast<size_t>(i);
        const double open = at < falls.size() ? falls[at] : 0.3 + 0.001 * (i - 10);
        const double close = at + 1 < falls.size() ? falls[at + 1] : 0.3 + 0.001 * (i - 9);
        const auto minute = static_cast<int64_t>(9 * 60 + i);
        bars.emplace_back(20210802, (minute / 60) * 10000 + (minute % 60) * 100, open, std::max(open, close),
                          std::min(open, close), close, 100);
    }
    for (const int period : {3, 5, 7, 9}) {
        Attached<RSIIndicator> rsi(bars);
        rsi.indicator.setPeriod(period);
        rsi.indicator.updateData();
        const Series &values = rsi.indicator.mValues;
        for (size_t b = falls.size() + static_cast<size_t>(period); b < bars.size(); ++b) {
            ASSERT_EQ(values[b], values[b - 1]) << "period " << period << " slot " << b;
        }
        // A residue of falls left in the sum would give nearly 100 instead of the copy.
        expectClose(values, formulaRsi(bars, static_cast<size_t>(period)), 100.0, "period " + std::to_string(period));
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, FullComputation, ::testing::Values(2, 20, 40, 150));

} // namespace
