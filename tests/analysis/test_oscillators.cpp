/*
 * Tests the oscillator indicators: their defaults and parameter tables, recomputation after
 * parameter changes, values worked by hand on a few bars, empty warm-up slots, the errors logged
 * on bad input, and that feeding bars one by one ends where a full computation ends. The helpers
 * build bars from price tuples one minute apart, and expectSeries compares a series slot by slot,
 * with NaN in the expected table marking a slot that must stay empty. A stochastic that recomputes
 * every window from scratch serves as the reference for StochOsc, both over a long random series
 * and over a live feed whose last bar changes in place.
 */
#include "../logcapture.h"
#include "analysis/indicators/adxindicator.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/cciindicator.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/momentumindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "analysis/indicators/stochoscindicator.h"
#include "indicatorfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

// The four prices of one bar, in the order barsOf passes them to the Bar constructor after the
// date and time.
struct Prices {
    double open;
    double high;
    double low;
    double close;
};

// Bars one minute apart from 09:00 with the given prices.
std::vector<Bar> barsOf(const std::vector<Prices> &prices) {
    std::vector<Bar> bars;
    for (size_t i = 0; i < prices.size(); ++i) {
        // Bar i falls on minute 540 + i counted from midnight, so the list starts at 09:00.
        const auto minute = static_cast<int64_t>(9 * 60 + i);
        const Prices &p = prices[i];
        // The time is packed as HHMMSS: for i = 61 the minute is 601, giving 10 * 10000 + 1 * 100
        // = 100100. Every bar gets the same date and a volume of 100.
        bars.emplace_back(20210802, (minute / 60) * 10000 + (minute % 60) * 100, p.open, p.high, p.low, p.close, 100);
    }
    return bars;
}

// Bars whose four prices are all p: no range, no move within the bar.
std::vector<Bar> flatBars(const std::vector<double> &prices) {
    std::vector<Prices> all;
    for (double p : prices) {
        // With all four prices equal the range is zero and the typical price is the price itself,
        // which the CCI cases rely on.
        all.push_back({p, p, p, p});
    }
    return barsOf(all);
}

// Bars given by their open and close; high and low are the larger and the smaller of the two.
std::vector<Bar> openClose(const std::vector<std::pair<double, double>> &moves) {
    std::vector<Prices> all;
    for (const auto &[open, close] : moves) {
        // For example (2, 1) becomes open 2, high 2, low 1, close 1: a down bar with no wick.
        all.push_back({open, std::max(open, close), std::min(open, close), close});
    }
    return barsOf(all);
}

// Bars given by high, low and close (open = close).
std::vector<Bar> highLowClose(const std::vector<std::array<double, 3>> &rows) {
    std::vector<Prices> all;
    for (const auto &[high, low, close] : rows) {
        // Setting open to close means a bar never moves within itself; only the high and low give
        // it a range.
        all.push_back({close, high, low, close});
    }
    return barsOf(all);
}

bool allEmpty(const Series &series) {
    // An empty series also counts as all empty, because none_of over no slots is true.
    return std::none_of(series.begin(), series.end(), hasValue);
}

size_t countOf(const std::string &text, const std::string &part) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Expected slots of a series; NaN marks a slot that must stay empty.
void expectSeries(const Series &actual, const std::vector<double> &expected, const char *why) {
    // The sizes are asserted first so that the loop below never indexes past the end of actual.
    ASSERT_EQ(actual.size(), expected.size()) << why;
    for (size_t i = 0; i < expected.size(); ++i) {
        // Any expected value that is not NaN must match within 1e-9; a NaN one only requires the
        // slot to hold no value.
        if (std::isnan(expected[i])) {
            EXPECT_FALSE(hasValue(actual[i])) << why << ": slot " << i << " should be empty";
        } else {
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << why << ": slot " << i;
        }
    }
}

// A short alias so the expected tables can mark, as E, each slot that must stay empty.
constexpr double E = EMPTY_SLOT;

// Checks what each constructor sets: name, enabled flag, colour, mPeriod, parameter count and full
// name. MACD's full name lists its signal period first, and Stochastic's names its K and D periods
// (10, 5), not its mPeriod of 20.
TEST(Oscillators, DefaultsAndFullNames) {
    struct Case {
        const char *why;
        std::function<std::unique_ptr<Indicator>()> make;
        const char *name;
        bool enabled;
        QRgb colour;
        int period;
        int params;
        const char *fullName;
    };

    const Case cases[] = {
        {"RSI", [] { return std::make_unique<RSIIndicator>(); }, "Relative Strength Index", true, 0xFF795548, 20, 2,
         "RSI(20)"},
        {"MACD: the period is the signal's", [] { return std::make_unique<MACDIndicator>(); }, "MACD", true, 0xFF795548,
         9, 5, "MACD(9,12,26)"},
        {"Stochastic: named after its K and D periods", [] { return std::make_unique<StochOscIndicator>(); },
         "Stochastic Oscillator", false, 0xFF795548, 20, 4, "Stoch(10,5)"},
        {"CCI", [] { return std::make_unique<CCIIndicator>(); }, "Commodity Channel Index", false, 0xFFFF6E40, 20, 2,
         "CCI(20)"},
        {"Momentum", [] { return std::make_unique<MomentumIndicator>(); }, "Momentum", false, 0xFF40C4FF, 20, 2,
         "Momentum(20)"},
        {"ATR", [] { return std::make_unique<ATRIndicator>(); }, "Average True Range", false, 0xFF673AB7, 20, 2,
         "ATR(20)"},
        {"ADX", [] { return std::make_unique<ADXIndicator>(); }, "Average Directional Index", true, 0xFF6495ED, 20, 4,
         "ADX(20)"},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Indicator> indicator = c.make();
        EXPECT_EQ(indicator->mName, QString::fromUtf8(c.name)) << c.why;
        EXPECT_EQ(indicator->mEnabled, c.enabled) << c.why;
        EXPECT_EQ(indicator->mColor, c.colour) << c.why;
        EXPECT_EQ(indicator->mPeriod, c.period) << c.why;
        EXPECT_EQ(indicator->getParamCount(), c.params) << c.why;
        EXPECT_EQ(indicator->getFullName(), QString::fromUtf8(c.fullName)) << c.why;
        // No oscillator shares the price window; each is drawn in a panel of its own.
        EXPECT_FALSE(indicator->usePriceWindow()) << c.why << " is painted in a panel";
    }
}

// getParam and setParam work by index, so the order of the specs is part of the interface: MACD's
// index 0 is its histogram colour and index 2 its signal period.
TEST(Oscillators, ParameterTables) {
    struct Case {
        const char *why;
        std::function<std::unique_ptr<Indicator>()> make;
        std::vector<std::pair<ParamKind, const char *>> params;
        std::vector<IndicatorValue> defaults;
    };

    const Case cases[] = {
        {"MACD: index 0 is the histogram colour, not mColor; 2 is the signal period",
         [] { return std::make_unique<MACDIndicator>(); },
         {{ParamKind::Colour, "MACD Color"},
          {ParamKind::Colour, "Signal Color"},
          {ParamKind::Integer, "Period"},
          {ParamKind::Integer, "Fast Period"},
          {ParamKind::Integer, "Slow Period"}},
         {Colour{0xFFC0C0C0}, Colour{0xFFFF0000}, int64_t{9}, int64_t{12}, int64_t{26}}},
        {"Stochastic",
         [] { return std::make_unique<StochOscIndicator>(); },
         {{ParamKind::Colour, "Color"},
          {ParamKind::Colour, "Signal Color"},
          {ParamKind::Integer, "K Period"},
          {ParamKind::Integer, "D Period"}},
         {Colour{0xFF795548}, Colour{0xFF7C4DFF}, int64_t{10}, int64_t{5}}},
        {"ADX",
         [] { return std::make_unique<ADXIndicator>(); },
         {{ParamKind::Colour, "Color"},
          {ParamKind::Colour, "DMPlus Color"},
          {ParamKind::Colour, "DMMinus Color"},
          {ParamKind::Integer, "Period"}},
         {Colour{0xFF6495ED}, Colour{0xFFFF8C00}, Colour{0xFFFF0000}, int64_t{20}}},
        {"RSI keeps the common colour and period",
         [] { return std::make_unique<RSIIndicator>(); },
         {{ParamKind::Colour, "Color"}, {ParamKind::Integer, "Period"}},
         {Colour{0xFF795548}, int64_t{20}}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Indicator> indicator = c.make();
        const std::span<const ParamSpec> specs = indicator->paramSpecs();
        ASSERT_EQ(specs.size(), c.params.size()) << c.why;
        for (size_t i = 0; i < specs.size(); ++i) {
            EXPECT_EQ(specs[i].kind, c.params[i].first) << c.why << " index " << i;
            EXPECT_STREQ(specs[i].label, c.params[i].second) << c.why << " index " << i;
            // The defaults compare as IndicatorValue: colours as Colour and periods as int64_t.
            EXPECT_EQ(indicator->getParam(static_cast<int>(i)), c.defaults[i]) << c.why << " index " << i;
        }
    }
}

TEST(Oscillators, ParameterChanges) {
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i) {
        // Closes 100 + i % 3 - i % 5 repeat every 15 bars, so the series is not flat.
        closes.push_back(100.0 + (i % 3) - (i % 5));
    }
    Attached<RSIIndicator> rsi(barsWithCloses(closes));
    {
        // RSI has two parameters, so index 5 is out of range: getParam answers nullopt and logs
        // the error.
        LogCapture log;
        EXPECT_EQ(rsi.indicator.getParam(5), std::nullopt);
        EXPECT_TRUE(log.contains("error Something is very wrong"));
    }
    // barsWithCloses opens every bar at its close: all moves are "down" moves of 0, so shift the
    // opens to get values.
    for (size_t i = 0; i < rsi.symbol.mT1Bars.size(); ++i) {
        Bar shifted = rsi.symbol.mT1Bars[i];
        // Alternating the opens by plus and minus 0.5 gives the bars up moves and down moves in
        // turn.
        shifted.mOpen += i % 2 == 0 ? 0.5 : -0.5;
        rsi.symbol.mT1Bars.set(i, shifted);
    }
    ASSERT_TRUE(rsi.indicator.updateData());
    // With the default period of 20 the first value sits at slot 19, period - 1, as in the worked
    // cases below.
    ASSERT_TRUE(hasValue(rsi.indicator.mValues[19]));
    // RSI values lie within 0 to 100, so -1 survives only if nothing recomputes slot 19.
    rsi.indicator.mValues[19] = -1.0; // marks whether anything is recomputed
    rsi.indicator.setParam(1, int64_t{20});
    EXPECT_EQ(rsi.indicator.mValues[19], -1.0) << "the same period does nothing";
    // Period 14 moves the first value to slot 13, so slot 12 has to be emptied rather than keep
    // its old period-20 value.
    rsi.indicator.setParam(1, int64_t{14});
    EXPECT_EQ(rsi.indicator.mPeriod, 14);
    EXPECT_FALSE(hasValue(rsi.indicator.mValues[12])) << "emptied and recomputed with the new warm-up";
    EXPECT_TRUE(hasValue(rsi.indicator.mValues[13]));
    EXPECT_NE(rsi.indicator.mValues[19], -1.0);

    Attached<ADXIndicator> adx(barsWithCloses(closes));
    // Index 3 of ADX's table is its period; the inner ATR's period is separate and stays at 20.
    adx.indicator.setParam(3, int64_t{14});
    EXPECT_EQ(adx.indicator.mPeriod, 14);
    EXPECT_EQ(adx.indicator.mATR->mPeriod, 20) << "the inner ATR keeps its own period";
    EXPECT_EQ(adx.indicator.getFullName(), QStringLiteral("ADX(14)"));

    Attached<MACDIndicator> macd(barsWithCloses(closes));
    // Indices 3 and 4 are MACD's fast and slow periods; 40 bars are well above the new slow period
    // of 8, so slot 30 of the signal gets a value.
    macd.indicator.setParam(3, int64_t{5});
    macd.indicator.setParam(4, int64_t{8});
    EXPECT_EQ(macd.indicator.getFullName(), QStringLiteral("MACD(9,5,8)"));
    EXPECT_TRUE(hasValue(macd.indicator.mSignal[30])) << "recomputed with the new periods";
    {
        LogCapture log;
        // A number given where a colour is expected changes nothing and logs nothing.
        macd.indicator.setParam(0, int64_t{1});
        EXPECT_EQ(macd.indicator.mMACDColor, 0xFFC0C0C0u) << "a number where a colour is expected";
        EXPECT_EQ(log.text(), "") << "ignored silently";
    }

    Attached<MomentumIndicator> momentum(barsWithCloses(closes));
    // Momentum reports false from setPeriod, yet its full name still follows the new period.
    EXPECT_FALSE(momentum.indicator.setPeriod(10)) << "nothing to recompute";
    EXPECT_EQ(momentum.indicator.getFullName(), QStringLiteral("Momentum(10)"));
}

TEST(Oscillators, RelativeStrengthIndex) {
    struct Case {
        const char *why;
        std::vector<std::pair<double, double>> moves; // (open, close) per bar
        int period;
        std::vector<double> expected;
    };

    const Case cases[] = {
        {"worked example: U = 3, D = 1 at slot 2, no earlier window", {{1, 2}, {2, 1}, {1, 3}}, 3, {E, E, 75.0}},
        {"the next slot blends windows: (3*2 + 2) / (1*2 + 2) = 2, so 100 - 100/3",
         {{1, 2}, {2, 1}, {1, 3}, {3, 2}},
         3,
         {E, E, 75.0, 100.0 - 100.0 / 3.0}},
        {"bars closing at or above their open never have a down move: empty throughout",
         {{1, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 5}},
         2,
         {E, E, E, E, E}},
        {"an open equal to the close is a down move of 0: the value is copied",
         {{2, 1}, {1, 2}, {2, 2}, {3, 3}, {3, 3}},
         2,
         {E, 50.0, 200.0 / 3.0, 200.0 / 3.0, 200.0 / 3.0}},
        {"too few bars: resized, nothing computed", {{1, 2}, {2, 1}}, 3, {E, E}},
    };
    for (const Case &c : cases) {
        Attached<RSIIndicator> rsi(openClose(c.moves));
        rsi.indicator.mPeriod = c.period;
        // updateData reports success once there are at least as many bars as the period; with 2
        // bars and period 3 it returns false, but the series is still resized to 2 slots.
        EXPECT_EQ(rsi.indicator.updateData(), c.moves.size() >= static_cast<size_t>(c.period)) << c.why;
        expectSeries(rsi.indicator.mValues, c.expected, c.why);
    }
}

// Checks MACD slot by slot on six bars, then checks that a change to the last bar reaches only the
// last slot of each series.
TEST(Oscillators, MACDOverShortPeriods) {
    // Fast 2, slow 3, signal 2 over closes 1..6, by hand with fractions:
    // slow EMA: 0, 0, 0, 2 (seed), 3.5, 4.75; fast EMA: 0, 0, 1.5 (seed), 19/6, 79/18, 295/54.
    Attached<MACDIndicator> macd(barsWithCloses({1, 2, 3, 4, 5, 6}));
    MACDIndicator &m = macd.indicator;
    m.mFastPeriod = 2;
    m.mSlowPeriod = 3;
    m.mPeriod = 2;
    ASSERT_TRUE(m.updateData());
    // For example slot 3 is the fast EMA 19/6 minus the slow seed 2, which gives 7/6; slot 2 is
    // the fast seed 1.5 alone, since the slow EMA is still 0.
    expectSeries(m.mMACD, {0.0, 0.0, 1.5, 7.0 / 6.0, 8.0 / 9.0, 77.0 / 108.0},
                 "the fast average alone below the slow period; slots before the signal period zeroed");
    // With signal period 2 the factor is 2/3, so slot 3 is 7/6 * 2/3 + 0 * 1/3 = 7/9 and slot 4 is
    // 8/9 * 2/3 + 7/9 * 1/3 = 23/27.
    expectSeries(m.mSignal, {0.0, 0.0, 0.0, 7.0 / 9.0, 23.0 / 27.0, 41.0 / 54.0},
                 "seeded at slot 2 with the mean of slots 0 and 1");

    // A live tick moves the last close to 60: the last slots follow, the earlier ones stay.
    // slow EMA: 60 / 2 + 3.5 / 2 = 31.75; fast EMA: 60 * 2/3 + 79/18 / 3 = 2239/54.
    Bar live = macd.symbol.mT1Bars.back();
    live.mClose = 60.0;
    // setLast replaces the last bar in place, as a live tick does, without adding a slot.
    macd.symbol.mT1Bars.setLast(live);
    ASSERT_TRUE(m.updateData());
    expectSeries(m.mMACD, {0.0, 0.0, 1.5, 7.0 / 6.0, 8.0 / 9.0, 2239.0 / 54.0 - 31.75}, "the last slot follows");
    // The new last MACD is 2239/54 - 31.75 = 1049/108; the signal blends it with factor 2/3 and
    // adds a third of the previous 23/27, which is 23/81.
    expectSeries(m.mSignal, {0.0, 0.0, 0.0, 7.0 / 9.0, 23.0 / 27.0, (1049.0 / 108.0) * 2.0 / 3.0 + 23.0 / 81.0},
                 "and so does the signal's");
}

TEST(Oscillators, MACDNeedsMoreBarsThanTheSlowPeriod) {
    Attached<MACDIndicator> few(barsWithCloses(std::vector<double>(25, 10.0)));
    // 25 bars are one fewer than the default slow period of 26: false, though both series are
    // still sized to the bar count.
    EXPECT_FALSE(few.indicator.updateData());
    EXPECT_EQ(few.indicator.mMACD.size(), 25U);
    EXPECT_EQ(few.indicator.mSignal.size(), 25U);

    Attached<MACDIndicator> exact(barsWithCloses(std::vector<double>(26, 10.0)));
    LogCapture log;
    // With exactly 26 bars updateData still returns true, but logs an error and leaves the MACD
    // series empty.
    EXPECT_TRUE(exact.indicator.updateData()) << "a stopped update still counts as done";
    EXPECT_TRUE(log.contains("error MACD update ")) << "the slow average has no slot for its seed";
    EXPECT_TRUE(allEmpty(exact.indicator.mMACD));
}

TEST(Oscillators, StochasticOscillator) {
    // Kp = 2, Dp = 2. Raw: slot 1 = 75 (overwritten by the zeroed warm-up), slot 2 = 100 * 1/3,
    // slot 3 = 50, slot 4 = 0 because high equals low over its window.
    const std::vector<Bar> bars = highLowClose({{10, 8, 9}, {12, 9, 11}, {12, 10, 10}, {11, 11, 11}, {11, 11, 11}});
    Attached<StochOscIndicator> stoch(bars);
    stoch.indicator.mKPeriod = 2;
    stoch.indicator.mDPeriod = 2;
    ASSERT_TRUE(stoch.indicator.updateData());
    expectSeries(stoch.indicator.mK, {0.0, 0.0, 50.0 / 3.0, 125.0 / 3.0, 25.0}, "%K, slots 0 and 1 zeroed");
    // %D is the 2-slot average of %K, so slot 3 = (50/3 + 125/3) / 2 = 175/6. Slot 0 stays empty
    // because its window would start before the first slot.
    expectSeries(stoch.indicator.mD, {E, 0.0, 25.0 / 3.0, 175.0 / 6.0, 100.0 / 3.0}, "%D averages %K");

    Series k;
    Series d;
    // With only 3 bars and a K period of 4, the test expects both outputs sized to the K period, 4
    // slots, and every slot empty.
    StochOsc(std::vector<Bar>(bars.begin(), bars.begin() + 3), k, d, 4, 2);
    expectSeries(k, {E, E, E, E}, "fewer bars than the K period: K period slots, all empty");
    expectSeries(d, {E, E, E, E}, "and the same for %D");
}

TEST(Oscillators, CommodityChannelIndex) {
    struct Case {
        const char *why;
        std::vector<double> prices; // high = low = close, so the typical price is the price
        std::vector<double> values;
        std::vector<double> smoothed;
    };

    const Case cases[] = {
        {"by hand: deviations 2 and 4/3 about averages 2 and 7/3",
         {1, 2, 3, 2},
         {0.0, 0.0, 100.0, -50.0},
         {E, E, 100.0 / 3.0, 50.0 / 3.0}},
        {"a window without deviation copies the previous value",
         {1, 2, 3, 3, 3, 3},
         {0.0, 0.0, 100.0, 50.0, 50.0, 50.0},
         {E, E, 100.0 / 3.0, 50.0, 200.0 / 3.0, 50.0}},
        {"a constant price never deviates: the empty copies become 0.0 for the average",
         {7, 7, 7, 7, 7},
         {0.0, 0.0, 0.0, 0.0, 0.0},
         {E, E, 0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        Attached<CCIIndicator> cci(flatBars(c.prices));
        cci.indicator.mPeriod = 3;
        ASSERT_TRUE(cci.indicator.updateData()) << c.why;
        // Period 3 over prices 1, 2, 3: the average is 2 and the mean deviation 2/3, so slot 2 =
        // (3 - 2) / (0.015 * 2/3) = 100. The smoothed series is the 3-slot average: (0 + 0 + 100)
        // / 3 = 100/3.
        expectSeries(cci.indicator.mValues, c.values, c.why);
        expectSeries(cci.indicator.mSmoothed, c.smoothed, c.why);
    }
    Attached<CCIIndicator> constant(flatBars({7, 7, 7, 7, 7}));
    constant.indicator.mPeriod = 3;
    ASSERT_TRUE(constant.indicator.updateData());
    // The mean deviation is empty for the two warm-up slots and exactly 0 from slot 2 on.
    expectSeries(constant.indicator.mMeanDev, {E, E, 0.0, 0.0, 0.0}, "no deviation at all");
}

// A window of one typical price has no deviation, however its average was summed. Computed at
// once, the running sum carried over the earlier prices leaves the average of the flat window 3 ...
// 5 a few bits off 11.65, which made slot 5 a full-scale 66.67; bar by bar, the sum started afresh
// is exact and the slot copied the previous value, 50.
TEST(Oscillators, CommodityChannelIndexOnAWindowOfOnePriceAtOnceAndBarByBar) {
    // Slots 4, 5 and 6 all hold 11.65, so the window ending at slot 6 holds one price and has no
    // deviation.
    const std::vector<Bar> bars = flatBars({11.49, 11.01, 9.91, 10.76, 11.65, 11.65, 11.65, 11.54});
    Attached<CCIIndicator> atOnce(bars);
    atOnce.indicator.mPeriod = 3;
    ASSERT_TRUE(atOnce.indicator.updateData());
    // The second indicator starts with no bars and is updated after each bar is pushed, so every
    // update computes only the newest slot.
    Attached<CCIIndicator> barByBar({});
    barByBar.indicator.mPeriod = 3;
    for (const Bar &bar : bars) {
        barByBar.symbol.mT1Bars.push_back(bar);
        barByBar.indicator.updateData();
    }
    const CCIIndicator &cci = atOnce.indicator;
    // An exact comparison: the flat window has to give exactly 0, not a rounding remainder, or the
    // copy rule for slot 6 would not apply.
    EXPECT_EQ(cci.mMeanDev[6], 0.0) << "the window 4 ... 6 holds one price";
    EXPECT_NEAR(cci.mValues[5], 50.0, 1e-9);
    EXPECT_EQ(cci.mValues[6], cci.mValues[5]) << "no deviation: the previous value";
    // All three series have to match the computation made at once, slot by slot.
    for (const auto &[series, fed] : {std::pair{&cci.mValues, &barByBar.indicator.mValues},
                                      std::pair{&cci.mSmoothed, &barByBar.indicator.mSmoothed},
                                      std::pair{&cci.mMeanDev, &barByBar.indicator.mMeanDev}}) {
        expectSeries(*fed, *series, "bar by bar as at once");
    }
}

TEST(Oscillators, AverageTrueRange) {
    // True ranges 3, 1, 5 after a first range of 2; Wilder's smoothing over 3 bars.
    const std::vector<Bar> bars = highLowClose({{10, 8, 9}, {12, 9, 11}, {11, 10, 10}, {15, 12, 14}});
    Attached<ATRIndicator> atr(bars);
    atr.indicator.mPeriod = 3;
    ASSERT_TRUE(atr.indicator.updateData());
    // True ranges take the previous close into account: bar 3 spans max(15, 10) - min(12, 10) = 5.
    // Wilder's smoothing over 3 bars: slot 1 = (2 * 2 + 3) / 3 = 7/3, and slot 3 = (17/9 * 2 + 5)
    // / 3 = 79/27.
    expectSeries(atr.indicator.mValues, {2.0, 7.0 / 3.0, 17.0 / 9.0, 79.0 / 27.0}, "seeded with the first range");
    // The smoothed series is the 3-slot average of the values: (2 + 7/3 + 17/9) / 3 = 56/27.
    expectSeries(atr.indicator.mSmoothed, {E, E, 56.0 / 27.0, 193.0 / 81.0}, "the 3-bar average");

    Attached<ATRIndicator> twenty(barsWithCloses(std::vector<double>(20, 10.0)));
    // 20 bars with the default period of 20 are refused: the series are sized to the bar count and
    // left empty.
    EXPECT_FALSE(twenty.indicator.updateData()) << "the period must be below the bar count";
    EXPECT_EQ(twenty.indicator.mValues.size(), 20U);
    EXPECT_EQ(twenty.indicator.mSmoothed.size(), 20U);
    EXPECT_TRUE(allEmpty(twenty.indicator.mValues));
    EXPECT_TRUE(allEmpty(twenty.indicator.mSmoothed));

    ATRIndicator disabled;
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = bars;
    disabled.setSymbol(&symbol);
    disabled.mPeriod = 3;
    // A plain ATR is disabled after construction, so updateData refuses; forceUpdate computes
    // regardless and gives the same series as the enabled one.
    EXPECT_FALSE(disabled.updateData()) << "the ATR of the list is off by default";
    EXPECT_TRUE(disabled.forceUpdate()) << "its owners compute it anyway";
    expectSeries(disabled.mSmoothed, atr.indicator.mSmoothed, "the same series");
}

TEST(Oscillators, AverageTrueRangeRepairsAShortenedBarList) {
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i) {
        closes.push_back(50.0 + std::sin(i) * 5.0);
    }
    Attached<ATRIndicator> atr(barsWithCloses(closes));
    atr.indicator.mPeriod = 5;
    ASSERT_TRUE(atr.indicator.updateData());

    // The list is replaced by a shorter one (a timeframe switch) without a reset.
    const std::vector<Bar> shorter = barsWithCloses(std::vector<double>(closes.rbegin(), closes.rbegin() + 12));
    atr.symbol.mT1Bars = shorter;
    LogCapture log;
    EXPECT_TRUE(atr.indicator.updateData());
    // The mismatch is logged exactly once, and the series are then rebuilt from the first bar to
    // match a fresh computation.
    EXPECT_EQ(countOf(log.text(), "error bars count missmatch"), 1U);

    Attached<ATRIndicator> fresh(shorter);
    fresh.indicator.mPeriod = 5;
    ASSERT_TRUE(fresh.indicator.updateData());
    expectSeries(atr.indicator.mValues, fresh.indicator.mValues, "rebuilt from the first bar");
    expectSeries(atr.indicator.mSmoothed, fresh.indicator.mSmoothed, "its average too");
}

TEST(Oscillators, AverageTrueRangeFailureMakesForceUpdateFalse) {
    Attached<ATRIndicator> atr(barsWithCloses({5, 6, 7, 8, 9}));
    atr.indicator.mPeriod = 3;
    // Three stored slots against five bars, with the last stored slots empty: forceUpdate returns
    // false and logs the ATR error.
    atr.indicator.mValues = {1.0, EMPTY_SLOT, EMPTY_SLOT}; // a hole before the last stored slot
    LogCapture log;
    EXPECT_FALSE(atr.indicator.forceUpdate());
    EXPECT_TRUE(log.contains("error ATR update "));
}

TEST(Oscillators, AverageDirectionalIndex) {
    // Period 2 over five bars, too few for the inner ATR (period 20): the movements are divided
    // by 1. +DM: 2, 0, 0, 2; -DM: 0, 2, 0, 0; summed up to slot 2, Wilder-smoothed after.
    const std::vector<Bar> bars = highLowClose({{10, 8, 9}, {12, 9, 10}, {11, 7, 8}, {11, 7, 8}, {13, 7, 9}});
    Attached<ADXIndicator> adx(bars);
    adx.indicator.mPeriod = 2;
    ASSERT_TRUE(adx.indicator.updateData());
    expectSeries(adx.indicator.mPlusDM, {0.0, 2.0, 2.0, 1.0, 2.5}, "+DM");
    expectSeries(adx.indicator.mMinusDM, {0.0, 0.0, 2.0, 1.0, 0.5}, "-DM");
    expectSeries(adx.indicator.mPlusDI, {0.0, 2.0, 2.0, 1.0, 2.5}, "+DI with a divisor of 1");
    // DX is |+DI - -DI| / (+DI + -DI) * 100: slot 1 = 2/2 * 100 = 100; slot 4 = 2/3 * 100,
    // averaged with the previous 0 over period 2, gives 100/3.
    expectSeries(adx.indicator.mADX, {0.0, 100.0, 0.0, 0.0, 100.0 / 3.0}, "DX up to slot 2, averaged after");
}

TEST(Oscillators, AverageDirectionalIndexWithoutMovementIsZero) {
    Attached<ADXIndicator> adx(flatBars(std::vector<double>(40, 10.0)));
    ASSERT_TRUE(adx.indicator.updateData());
    for (size_t i = 0; i < 40; ++i) {
        // Both movements are zero in every slot, and the ADX is 0 throughout rather than empty.
        EXPECT_EQ(adx.indicator.mADX[i], 0.0) << "0/0 of the spread is taken as 0, slot " << i;
    }
}

TEST(Oscillators, AverageDirectionalIndexUsesTheATROnceItHasValues) {
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i) {
        closes.push_back(100.0 + 10.0 * std::sin(i / 3.0));
    }
    const std::vector<Bar> bars = barsWithCloses(closes);
    Attached<ADXIndicator> full(bars);
    ASSERT_TRUE(full.indicator.updateData());
    // Once the ATR has values, +DI is +DM divided by the smoothed ATR * 20 / 100; the 20 matches
    // the default period used here.
    const double scale = full.indicator.mATR->mSmoothed[25] * 20 / 100.0;
    EXPECT_DOUBLE_EQ(full.indicator.mPlusDI[25], full.indicator.mPlusDM[25] / scale);

    // Bar by bar, the slots computed while the ATR was still empty are redone when it fills.
    Attached<ADXIndicator> growing(std::vector<Bar>(bars.begin(), bars.begin() + 1));
    for (size_t n = 2; n <= bars.size(); ++n) {
        growing.symbol.mT1Bars.assign(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(n));
        growing.indicator.updateData();
    }
    expectSeries(growing.indicator.mPlusDI, full.indicator.mPlusDI, "+DI");
    expectSeries(growing.indicator.mADX, full.indicator.mADX, "ADX");
}

TEST(Oscillators, MomentumHasNoValueForTheFirstPeriodBars) {
    std::vector<double> closes;
    for (int i = 0; i < 25; ++i) {
        closes.push_back(10.0 + i);
    }
    Attached<MomentumIndicator> momentum(barsWithCloses(closes));
    EXPECT_TRUE(momentum.indicator.updateData());
    for (size_t c = 0; c < 20; ++c) {
        // With the default period of 20 the first 20 bars have no bar 20 places back, so they have
        // no value.
        EXPECT_EQ(momentum.indicator.valueOf(c), std::nullopt) << "bar " << c;
    }
    // Bar 20 closes at 30 and bar 0 at 10: 30 / 10 * 100 = 300.
    EXPECT_DOUBLE_EQ(momentum.indicator.valueOf(20).value(), 30.0 / 10.0 * 100.0);
    EXPECT_DOUBLE_EQ(momentum.indicator.valueOf(24).value(), 34.0 / 14.0 * 100.0);
    EXPECT_EQ(momentum.indicator.valueOf(25), std::nullopt) << "past the last bar";
}

// Random walk bars; the same seed gives the same bars.
std::vector<Bar> randomBars(size_t count, unsigned seed) {
    // mt19937 with a fixed seed gives the same sequence on every run, so the bars and the expected
    // series repeat.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    std::vector<Prices> all;
    double close = 50.0;
    for (size_t i = 0; i < count; ++i) {
        const double open = close + step(random) * 0.5;
        close = open + step(random);
        // Each open lies within 0.5 of the previous close and each close within 1 of its open; the
        // high and low reach up to 1 beyond the body, so every bar has a range.
        all.push_back({open, std::max(open, close) + std::abs(step(random)),
                       std::min(open, close) - std::abs(step(random)), close});
    }
    return barsOf(all);
}

// Growing from one bar through the warm-up (where the series are only resized) must end where a
// full computation ends: no indicator may resume past slots it never filled.
TEST(Oscillators, GrowingThroughTheWarmUpMatchesAFullComputation) {
    struct Case {
        const char *why;
        std::function<std::unique_ptr<Indicator>()> make;
    };

    const Case cases[] = {
        {"RSI", [] { return std::make_unique<RSIIndicator>(); }},
        {"MACD", [] { return std::make_unique<MACDIndicator>(); }},
        {"Stochastic", [] { return std::make_unique<StochOscIndicator>(); }},
        {"CCI", [] { return std::make_unique<CCIIndicator>(); }},
        {"ATR", [] { return std::make_unique<ATRIndicator>(); }},
        {"ADX", [] { return std::make_unique<ADXIndicator>(); }},
    };
    const std::vector<Bar> bars = randomBars(60, 7);
    for (const Case &c : cases) {
        Symbol growingSymbol(QStringLiteral("VNM"));
        const std::unique_ptr<Indicator> growing = c.make();
        growing->setSymbol(&growingSymbol);
        growing->mEnabled = true;
        // Every prefix length from 1 to 60 is fed in turn, so each indicator passes through its
        // whole warm-up bar by bar.
        for (size_t n = 1; n <= bars.size(); ++n) {
            growingSymbol.mT1Bars.assign(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(n));
            growing->updateData();
        }
        Symbol fullSymbol(QStringLiteral("VNM"));
        fullSymbol.mT1Bars = bars;
        const std::unique_ptr<Indicator> full = c.make();
        full->setSymbol(&fullSymbol);
        full->mEnabled = true;
        full->updateData();
        // The named series are compared pair by pair in their returned order, which therefore has
        // to be the same for both instances.
        const auto grown = growing->namedSeries();
        const auto expected = full->namedSeries();
        ASSERT_EQ(grown.size(), expected.size()) << c.why;
        for (size_t s = 0; s < grown.size(); ++s) {
            const std::string what = std::string(c.why) + " " + expected[s].first.toStdString();
            expectSeries(*grown[s].second, *expected[s].second, what.c_str());
        }
    }
}

// The stochastic as its steps read, over every bar at once and window by window: the former
// computation, which re-read the whole series at every update, kept as the reference for the one
// that computes only the new slots' windows. Assumes dPeriod <= kPeriod + 1, so that every %K
// slot a %D window reads is filled.
void referenceStochastic(const std::vector<Bar> &bars, size_t kPeriod, size_t dPeriod, Series &k, Series &d) {
    const size_t n = bars.size();
    Series raw(n, EMPTY_SLOT);
    // The raw value needs a full window of kPeriod bars ending at bar e, so it starts at slot
    // kPeriod - 1.
    for (size_t e = kPeriod - 1; e < n; ++e) {
        double highest = bars[e].mHigh;
        double lowest = bars[e].mLow;
        for (size_t j = e + 1 - kPeriod; j < e; ++j) {
            highest = std::max(highest, bars[j].mHigh);
            lowest = std::min(lowest, bars[j].mLow);
        }
        // A window whose high equals its low gives 0 instead of dividing by zero.
        raw[e] = highest == lowest ? 0.0 : 100.0 * (bars[e].mClose - lowest) / (highest - lowest);
    }
    // When kPeriod > 1, slot 0 has no value and the first kPeriod slots are set to 0. This also
    // overwrites raw[kPeriod - 1], the slot that was just computed, as the 75 of the worked case
    // shows.
    if (!hasValue(raw[0])) {
        std::fill_n(raw.begin(), kPeriod, 0.0);
    }
    // The mean of the dPeriod slots ending at i; a caller has to keep i >= dPeriod - 1.
    const auto average = [dPeriod](const Series &source, size_t i) {
        double sum = 0.0;
        for (size_t j = i + 1 - dPeriod; j <= i; ++j) {
            sum += source[j];
        }
        return sum / static_cast<double>(dPeriod);
    };
    k.assign(n, EMPTY_SLOT);
    // %K is the D-period average of the raw values, not a K-period one; %D then averages %K over
    // the same D period.
    for (size_t i = dPeriod - 1; i < n; ++i) {
        k[i] = average(raw, i);
    }
    // The same zeroing as for raw. With kPeriod 1 and dPeriod 1, slot 0 is already filled and
    // nothing is zeroed.
    if (!hasValue(k[0])) {
        std::fill_n(k.begin(), kPeriod, 0.0);
    }
    d.assign(n, EMPTY_SLOT);
    for (size_t i = dPeriod - 1; i < n; ++i) {
        d[i] = average(k, i);
    }
}

TEST(Oscillators, StochasticOverALongSeriesMatchesItsFormerComputation) {
    std::vector<Bar> bars = randomBars(20000, 11);
    // Forty bars with no range push raw to 0 over a long stretch, which puts the zero-range rule
    // to work in the middle of the series.
    for (size_t i = 9000; i < 9040; ++i) { // a stretch without any range: raw 0.0
        bars[i] = barsOf({{50.0, 50.0, 50.0, 50.0}}).front();
    }
    // The pairs include D above K (5, 6 and 1, 2), still within dPeriod <= kPeriod + 1, and
    // one-bar windows.
    const std::pair<int, int> periods[] = {{10, 5}, {14, 3}, {5, 6}, {1, 1}, {1, 2}, {60, 7}};
    for (const auto &[kPeriod, dPeriod] : periods) {
        const std::string why = "K " + std::to_string(kPeriod) + " D " + std::to_string(dPeriod);
        Series expectedK;
        Series expectedD;
        referenceStochastic(bars, static_cast<size_t>(kPeriod), static_cast<size_t>(dPeriod), expectedK, expectedD);

        Series k;
        Series d;
        StochOsc(bars, k, d, kPeriod, dPeriod);
        expectSeries(k, expectedK, (why + " %K at once").c_str());
        expectSeries(d, expectedD, (why + " %D at once").c_str());

        // A live feed: every bar first arrives as an earlier state and is then changed in place.
        std::vector<Bar> fed;
        Series liveK;
        Series liveD;
        // Each bar first arrives with its close halfway between open and close, then is replaced
        // in place, so StochOsc must recompute the last slots rather than keep their first values.
        for (const Bar &bar : bars) {
            Bar early = bar;
            early.mClose = (bar.mOpen + bar.mClose) / 2;
            fed.push_back(early);
            StochOsc(fed, liveK, liveD, kPeriod, dPeriod);
            fed.back() = bar;
            StochOsc(fed, liveK, liveD, kPeriod, dPeriod);
        }
        expectSeries(liveK, expectedK, (why + " %K fed live").c_str());
        expectSeries(liveD, expectedD, (why + " %D fed live").c_str());
    }
}

} // namespace
