/*
 * Tests the indicators drawn over the price bars (Parabolic SAR, Ichimoku, Trend, Pivot Point and
 * Support/ Resistance) for their defaults, parameter tables and handling of values of the wrong
 * kind. It then checks values worked out by hand on small bar sets. Attached<T> pairs an indicator
 * with a symbol whose mT1Bars the tests change before calling updateData, resetData or setParam
 * and reading the indicator's members directly. fedBarByBar and computedAtOnce build the same
 * series in two ways, and sameSeries compares them, so updates of the last slot are checked
 * against a computation from scratch.
 */
#include "../logcapture.h"
#include "analysis/indicators/ichimokuindicator.h"
#include "analysis/indicators/levelsindicator.h"
#include "analysis/indicators/parabolicsarindicator.h"
#include "analysis/indicators/pivotpointindicator.h"
#include "analysis/indicators/stindicator.h"
#include "analysis/pivot.h"
#include "indicatorfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

// A bar of 2021-08-02, minute i after 09:00.
Bar ohlc(size_t i, double open, double high, double low, double close) {
    // Minutes count from 09:00, and the time is written as HHMMSS: bar 5 is minute 545, which
    // gives 9 * 10000 + 5 * 100 = 90500. Volume is always 100.
    const auto minute = static_cast<int64_t>(9 * 60 + i);
    return {20210802, (minute / 60) * 10000 + (minute % 60) * 100, open, high, low, close, 100};
}

std::vector<double> closesFrom(double first, int n) {
    // The closes first, first + 1, ..., first + n - 1, and none when n is 0 or less.
    std::vector<double> closes;
    for (int i = 0; i < n; ++i) {
        closes.push_back(first + i);
    }
    return closes;
}

// Seeded bars wandering around 100, with ranges of varying width and gaps between bars.
std::vector<Bar> randomBars(size_t n, unsigned seed) {
    // A fixed seed gives the same engine sequence on every run, so a failure repeats.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> move(-2.0, 2.0);
    std::uniform_real_distribution<double> wick(0.0, 1.5);
    std::vector<Bar> bars;
    double close = 100.0;
    for (size_t i = 0; i < n; ++i) {
        // Open lies within 1 of the last close and close within 2 of the open. The wicks widen the
        // range by up to 1.5 on each side, so high >= max(open, close) and low <= min(open,
        // close).
        const double open = close + move(random) / 2;
        close = open + move(random);
        bars.push_back(
            ohlc(i, open, std::max(open, close) + wick(random), std::min(open, close) - wick(random), close));
    }
    return bars;
}

// The series an indicator reaches when fed the bars one at a time, each new bar first arriving
// with another close and then changed in place to its final value, as live ticks do.
template <typename T>
std::vector<Series> fedBarByBar(const std::vector<Bar> &bars, const std::function<void(T &)> &configure,
                                bool changeInPlace) {
    // Starts with no bars, so every slot is added by an update and none by a first full
    // computation.
    Attached<T> fed({});
    configure(fed.indicator);
    for (const Bar &bar : bars) {
        Bar early = bar;
        if (changeInPlace) {
            // The early version closes halfway between the open and the final close, with high and
            // low spanning only those two, so the slot is first computed from other values. When
            // changeInPlace is false, early equals bar and the second update recomputes an
            // unchanged slot.
            early.mClose = (bar.mOpen + bar.mClose) / 2;
            early.mHigh = std::max(early.mOpen, early.mClose);
            early.mLow = std::min(early.mOpen, early.mClose);
        }
        fed.symbol.mT1Bars.push_back(early);
        fed.indicator.updateData();
        // setLast replaces the bar just pushed; the second update must leave the slot with its
        // final value.
        fed.symbol.mT1Bars.setLast(bar);
        fed.indicator.updateData();
    }
    std::vector<Series> series;
    // namedSeries pairs each output line with a pointer to its values; copying them in order lets
    // the two builds be compared line by line.
    for (const auto &[name, values] : fed.indicator.namedSeries()) {
        series.push_back(*values);
    }
    return series;
}

template <typename T>
std::vector<Series> computedAtOnce(const std::vector<Bar> &bars, const std::function<void(T &)> &configure) {
    Attached<T> full(bars);
    configure(full.indicator);
    // resetData comes before the single update, so the values come from one computation over all
    // the bars.
    full.indicator.resetData();
    full.indicator.updateData();
    std::vector<Series> series;
    for (const auto &[name, values] : full.indicator.namedSeries()) {
        series.push_back(*values);
    }
    return series;
}

// NaN never equals itself: compare series slot by slot with empty slots matching empty slots.
// Running sums (the ATR's 3-bar average) restarted at another slot may differ in the last bits,
// hence the relative tolerance.
testing::AssertionResult sameSeries(const std::vector<Series> &a, const std::vector<Series> &b) {
    if (a.size() != b.size()) {
        return testing::AssertionFailure() << a.size() << " series against " << b.size();
    }
    for (size_t s = 0; s < a.size(); ++s) {
        if (a[s].size() != b[s].size()) {
            return testing::AssertionFailure()
                   << "series " << s << ": " << a[s].size() << " slots against " << b[s].size();
        }
        for (size_t i = 0; i < a[s].size(); ++i) {
            const double x = a[s][i];
            const double y = b[s][i];
            // The tolerance scales with the value above magnitude 1: at x = 100 a difference of up
            // to 1e-7 passes, and below 1 the bound is 1e-9.
            if (hasValue(x) != hasValue(y) || (hasValue(x) && std::abs(x - y) > 1e-9 * std::max(1.0, std::abs(x)))) {
                return testing::AssertionFailure()
                       << "series " << s << " slot " << i << ": " << a[s][i] << " against " << b[s][i];
            }
        }
    }
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Defaults and parameters

TEST(TrendOverlays, DefaultsAndParameterTables) {
    struct Case {
        std::function<std::unique_ptr<Indicator>()> make;
        const char *name;
        bool enabled;
        QRgb colour;
        int period;
        std::vector<std::pair<const char *, IndicatorValue>> params; // label and default, by index
    };

    const Case cases[] = {
        {[] { return std::make_unique<ParabolicSARIndicator>(); },
         "Parabolic SAR",
         false,
         0xFF3F51B5,
         20,
         {{"Color", Colour{0xFF3F51B5}}, {"Step", 0.02}, {"Maximum", 0.2}}},
        {[] { return std::make_unique<IchimokuIndicator>(); },
         "Ichimoku",
         false,
         0xFF795548,
         20,
         {{"Tenkansen Color", Colour{0xFFFF8C00}},
          {"Kijunsen Color", Colour{0xFF0000FF}},
          {"ChikouSpan Color", Colour{0xFF00FF00}},
          {"Up Kumo Color", Colour{0xFFF4A460}},
          {"Down Kumo Color", Colour{0xFFD8BFD8}},
          {"Tenkansen Period", int64_t{9}},
          {"Kijunsen Period", int64_t{26}},
          {"SenkouSpanB Period", int64_t{52}}}},
        {[] { return std::make_unique<STIndicator>(); },
         "Trend",
         true,
         0xFF3F51B5,
         20,
         {{"Uptrend Color", Colour{0xFF3F51B5}}, {"Downtrend Color", Colour{0xFFF44336}}}},
        {[] { return std::make_unique<PivotPointIndicator>(); },
         "Pivot Point",
         false,
         0xFF795548,
         10,
         {{"Period", int64_t{10}}}},
        {[] { return std::make_unique<LevelsIndicator>(); },
         "Support/ Resistance",
         true,
         0xFF795548,
         20,
         {{"Color", Colour{0xFF795548}}}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Indicator> indicator = c.make();
        EXPECT_EQ(indicator->mName, QString::fromLatin1(c.name));
        EXPECT_EQ(indicator->mEnabled, c.enabled) << c.name;
        EXPECT_EQ(indicator->mColor, c.colour) << c.name;
        EXPECT_EQ(indicator->mPeriod, c.period) << c.name;
        EXPECT_TRUE(indicator->usePriceWindow()) << c.name << " paints over the price bars";
        ASSERT_EQ(indicator->getParamCount(), static_cast<int>(c.params.size())) << c.name;
        for (size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_STREQ(indicator->paramSpecs()[i].label, c.params[i].first) << c.name << " " << i;
            EXPECT_EQ(indicator->getParam(static_cast<int>(i)), c.params[i].second) << c.name << " " << i;
        }
        LogCapture log;
        // One past the last parameter is out of range: getParam gives no value and logs the error.
        EXPECT_EQ(indicator->getParam(static_cast<int>(c.params.size())), std::nullopt);
        EXPECT_TRUE(log.contains("error Something is very wrong")) << c.name;
    }
    // The full name adds the period in parentheses.
    EXPECT_EQ(PivotPointIndicator().getFullName(), QStringLiteral("Pivot Point(10)"));
}

TEST(TrendOverlays, ValuesOfTheWrongKindAreIgnoredAndLoggedAsEachIndicatorDoes) {
    struct Case {
        const char *why;
        std::function<std::unique_ptr<Indicator>()> make;
        int index;
        IndicatorValue wrong;
        const char *logged; // nullptr: nothing at all
    };

    // Each wrong value has a kind its slot does not take: Trend's slot 1 and Support/ Resistance's
    // slot 0 are colours given integers, Pivot Point's period is given a colour, the SAR step an
    // integer and the Ichimoku tenkan period a real.
    const Case cases[] = {
        {"Trend logs like the base class", [] { return std::make_unique<STIndicator>(); }, 1, int64_t{3},
         "debug wrong runtime type"},
        {"Pivot Point treats it as an error", [] { return std::make_unique<PivotPointIndicator>(); }, 0,
         Colour{0xFF000000}, "error Something is very wrong"},
        {"Parabolic SAR wants a real, not an integer", [] { return std::make_unique<ParabolicSARIndicator>(); }, 1,
         int64_t{1}, nullptr},
        {"Ichimoku wants an integer period", [] { return std::make_unique<IchimokuIndicator>(); }, 5, 9.5, nullptr},
        {"Support/ Resistance wants a colour", [] { return std::make_unique<LevelsIndicator>(); }, 0, int64_t{1},
         nullptr},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<Indicator> indicator = c.make();
        // The value before the call is kept to show that setParam left it alone.
        const auto before = indicator->getParam(c.index);
        LogCapture log;
        indicator->setParam(c.index, c.wrong);
        EXPECT_EQ(indicator->getParam(c.index), before) << c.why;
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << c.why << ": " << log.text();
        } else {
            // An empty capture means not even a debug line was written.
            EXPECT_EQ(log.text(), "") << c.why;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Parabolic SAR

// Bars worked by hand with step 0.25 and maximum 0.5 (binary fractions, so every value is exact).
std::vector<Bar> sarBars(double highOfBar5) {
    // Bars 0 ... 4 are the same in every case; only bar 5's high changes, and it decides whether
    // the fall holds at bar 5.
    return {
        ohlc(0, 10, 12, 8, 11),          // closes above its open: starts up, SAR 8 (its low), extreme 12
        ohlc(1, 11, 14, 10, 13),         // 8 + 0.25 * (12 - 8) = 9, capped by the previous low 8
        ohlc(2, 13, 16, 12, 15),         // 8 + 0.5 * (14 - 8) = 11, capped by the previous low 10
        ohlc(3, 15, 17, 14, 16),         // 10 + 0.5 * (16 - 10) = 13, capped by the previous low 12
        ohlc(4, 16, 16.5, 12, 13),       // 12 + 0.5 * (17 - 12) = 14.5 is not below low 12: down at 17
        ohlc(5, 14, highOfBar5, 13, 14), // candidate 17 + 0.25 * (12 - 17) = 15.75
        ohlc(6, 14, 16, 13.5, 15.5),     // worked out per case below
    };
}

TEST(ParabolicSAR, HandWorkedTrendsAndReversals) {
    struct Case {
        const char *why;
        double highOfBar5;
        Series expected;
    };

    const Case cases[] = {
        // Bar 6 then: 16.5 + 0.25 * (12 - 16.5) = 15.375 is not above the high 16: up at min(12, 13, 13.5).
        {"the candidate 15.75 above the high 15.5 holds the fall, raised to the previous high 16.5",
         15.5,
         {8, 8, 10, 12, 17, 16.5, 12}},
        // Bar 6 then rises on: 12 + 0.25 * (15.75 - 12) = 12.9375, below the previous low 13.
        {"a candidate exactly on the current high reverses (the hold test is strict) to the extreme point 12",
         15.75,
         {8, 8, 10, 12, 17, 12, 12.9375}},
    };
    for (const Case &c : cases) {
        Attached<ParabolicSARIndicator> sar(sarBars(c.highOfBar5));
        // Step and maximum are set as members rather than through setParam, which recomputes at
        // once, so the only computation is the one updateData makes.
        sar.indicator.mStep = 0.25;
        sar.indicator.mMaximum = 0.5;
        ASSERT_TRUE(sar.indicator.updateData()) << c.why;
        EXPECT_EQ(sar.indicator.mValues, c.expected) << c.why;
        // mSAR holds the last slot's value, the state from which the next bar starts.
        EXPECT_EQ(sar.indicator.mSAR, c.expected.back()) << c.why;
    }
}

TEST(ParabolicSAR, FirstBarSetsTheStartingSide) {
    struct Case {
        const char *why;
        Bar bar;
        double sar;
        double extreme;
    };

    const Case cases[] = {
        {"closes above its open: up, from its low", ohlc(0, 10, 12, 8, 11), 8, 12},
        {"closes at its open: down, from its high", ohlc(0, 10, 12, 8, 10), 12, 8},
        {"closes below its open: down, from its high", ohlc(0, 11, 12, 8, 9), 12, 8},
    };
    for (const Case &c : cases) {
        Attached<ParabolicSARIndicator> sar({c.bar});
        ASSERT_TRUE(sar.indicator.updateData()) << c.why;
        EXPECT_EQ(sar.indicator.mValues, Series{c.sar}) << c.why;
        EXPECT_EQ(sar.indicator.mExtreme, c.extreme) << c.why;
        // The factor starts at the default step, 0.02.
        EXPECT_EQ(sar.indicator.mAF, 0.02) << c.why;
    }
    // With no bars updateData reports false; a disabled indicator reports false even once bars are
    // present, and mValues stays empty.
    Attached<ParabolicSARIndicator> none({});
    EXPECT_FALSE(none.indicator.updateData()) << "no bars";
    none.indicator.mEnabled = false;
    none.symbol.mT1Bars = sarBars(15.5);
    EXPECT_FALSE(none.indicator.updateData()) << "disabled";
    EXPECT_TRUE(none.indicator.mValues.empty());
}

TEST(ParabolicSAR, ChangingStepOrMaximumStartsOverFromTheFirstBar) {
    Attached<ParabolicSARIndicator> sar(sarBars(15.75));
    ASSERT_TRUE(sar.indicator.updateData());
    // Index 2 is Maximum and index 1 is Step. Each setParam recomputes from bar 0 without an
    // updateData call, so after the second call the series matches the hand-worked case with high
    // 15.75 on bar 5.
    sar.indicator.setParam(2, 0.5);
    sar.indicator.setParam(1, 0.25);
    EXPECT_EQ(sar.indicator.mValues, (Series{8, 8, 10, 12, 17, 12, 12.9375}))
        << "the same series as a first computation with step 0.25 and maximum 0.5";
    // Bar 6's high of 16 is a new extreme for the rise that began at bar 5.
    EXPECT_EQ(sar.indicator.mExtreme, 16.0);
    EXPECT_EQ(sar.indicator.mAF, 0.5) << "0.25 + 0.25 after the new high of bar 6";
}

TEST(ParabolicSAR, RecomputingTheLastSlotStartsFromTheStateBeforeIt) {
    std::vector<Bar> bars = sarBars(15.5);
    // Three bars keep the series inside the first rise.
    bars.resize(3);
    Attached<ParabolicSARIndicator> sar(bars);
    sar.indicator.mStep = 0.25;
    sar.indicator.mMaximum = 0.5;
    ASSERT_TRUE(sar.indicator.updateData());
    ASSERT_EQ(sar.indicator.mValues, (Series{8, 8, 10}));
    // Recomputed from the state after slot 2 (extreme 16, factor 0.5) it would reverse to 16; an
    // update with nothing changed must leave the series as it is.
    ASSERT_TRUE(sar.indicator.updateData());
    EXPECT_EQ(sar.indicator.mValues, (Series{8, 8, 10}));
    EXPECT_EQ(sar.indicator.mExtreme, 16.0) << "the state is still that after the last slot";
}

// ---------------------------------------------------------------------------------------------
// Ichimoku

TEST(Ichimoku, WarmUpOnSixtyBars) {
    // Closes 10 ... 69, highs one above and lows one below.
    Attached<IchimokuIndicator> ichimoku(barsWithCloses(closesFrom(10, 60)));
    ichimoku.indicator.mEnabled = true;
    ASSERT_TRUE(ichimoku.indicator.updateData());
    const IchimokuIndicator &i = ichimoku.indicator;
    ASSERT_EQ(i.mSenkouB.size(), 60U);
    // Slot 0 holds NaN in all three lines.
    for (const Series *line : {&i.mTenkan, &i.mKijun, &i.mSenkouB}) {
        EXPECT_FALSE(hasValue((*line)[0])) << "slot 0 is never written";
    }
    // Until a window of 52 bars is full, senkou B slots from 1 on hold 0.0, not NaN; slot 51 is
    // the first full window.
    for (size_t s = 1; s <= 50; ++s) {
        EXPECT_EQ(i.mSenkouB[s], 0.0) << "senkou B slot " << s;
    }
    EXPECT_EQ(i.mSenkouB[51], (62.0 + 9.0) / 2) << "bars 0 ... 51: highest 62, lowest 9";
    // Tenkan (period 9) and kijun (period 26) follow the same rule: slot period - 1 is the first
    // with a value, and the slot before it holds 0.0.
    EXPECT_EQ(i.mTenkan[7], 0.0);
    EXPECT_EQ(i.mTenkan[8], (19.0 + 9.0) / 2) << "bars 0 ... 8";
    EXPECT_EQ(i.mTenkan[59], (70.0 + 60.0) / 2) << "bars 51 ... 59";
    EXPECT_EQ(i.mKijun[24], 0.0);
    EXPECT_EQ(i.mKijun[25], (36.0 + 9.0) / 2) << "bars 0 ... 25";
}

TEST(Ichimoku, MidpointsOfTheWindowThatSlidesOverAnExtreme) {
    const std::vector<double> highs{5, 9, 4, 3, 8, 2, 7};
    const std::vector<double> lows{1, 3, 0.5, 2, 1, 1.5, 4};
    std::vector<Bar> bars;
    for (size_t k = 0; k < highs.size(); ++k) {
        // Open at the low and close at the high, so each bar spans exactly its given high and low.
        bars.push_back(ohlc(k, lows[k], highs[k], lows[k], highs[k]));
    }
    Attached<IchimokuIndicator> ichimoku(bars);
    // Index 5 is the tenkan period. No updateData follows, so the lines read below are as setParam
    // leaves them.
    ichimoku.indicator.setParam(5, int64_t{3});
    // Windows of three: 9 and 0.5 rule slots 2 and 3, then 9 leaves (8 rules), then 0.5 leaves.
    EXPECT_TRUE(std::isnan(ichimoku.indicator.mTenkan[0]));
    // Slot 4, for one, uses bars 2 ... 4: the highest high is 8 and the lowest low 0.5, so (8 +
    // 0.5) / 2 = 4.25. Slot 1 is still warm-up for a window of three.
    EXPECT_EQ(Series(ichimoku.indicator.mTenkan.begin() + 1, ichimoku.indicator.mTenkan.end()),
              (Series{0.0, 4.75, 4.75, 4.25, 4.5, 4.5}));

    // The highest high is searched from 0.0, so over negative prices a line is half the lowest low.
    Attached<IchimokuIndicator> negative({ohlc(0, -3, -2, -4, -3), ohlc(1, -3, -2, -4, -3), ohlc(2, -3, -2, -4, -3)});
    negative.indicator.mEnabled = true;
    negative.indicator.mTenkanPeriod = 2;
    ASSERT_TRUE(negative.indicator.updateData());
    EXPECT_EQ(negative.indicator.mTenkan[2], -2.0) << "(0.0 + -4) / 2, not (-2 + -4) / 2";
}

TEST(Ichimoku, TheLastSlotFollowsTheLiveBar) {
    std::vector<Bar> bars = barsWithCloses(closesFrom(10, 30));
    Attached<IchimokuIndicator> ichimoku(bars);
    ichimoku.indicator.mEnabled = true;
    ASSERT_TRUE(ichimoku.indicator.updateData());
    // All three lines without their last slot.
    const auto allButLast = [&ichimoku] {
        std::vector<Series> lines;
        for (const Series *line :
             {&ichimoku.indicator.mTenkan, &ichimoku.indicator.mKijun, &ichimoku.indicator.mSenkouB}) {
            lines.emplace_back(line->begin(), line->end() - 1);
        }
        return lines;
    };
    const std::vector<Series> before = allButLast();

    Bar live = ichimoku.symbol.mT1Bars.back();
    live.mHigh = 500.0; // the live bar changes in place
    ichimoku.symbol.mT1Bars.setLast(live);
    ASSERT_TRUE(ichimoku.indicator.updateData());
    // Closes 10 ... 39 with lows one below: the tenkan window of slot 29 runs over bars 21 ... 29.
    EXPECT_EQ(ichimoku.indicator.mTenkan[29], (500.0 + 30.0) / 2) << "the live bar's slot takes the new high in";
    // The kijun window of 26 runs over bars 4 ... 29, whose lowest low is bar 4's 13.
    EXPECT_EQ(ichimoku.indicator.mKijun[29], (500.0 + 13.0) / 2);
    EXPECT_EQ(ichimoku.indicator.mSenkouB[29], 0.0) << "still inside the senkou B warm-up";
    EXPECT_TRUE(sameSeries(allButLast(), before)) << "the slots before it stay";

    // Appends bar 30 with close 40, the next bar of the ramp.
    ichimoku.symbol.mT1Bars.push_back(barsWithCloses(closesFrom(10, 31)).back());
    ASSERT_TRUE(ichimoku.indicator.updateData());
    // Bars 22 ... 30: high 500 from bar 29 and lowest low 31 from bar 22.
    EXPECT_EQ(ichimoku.indicator.mTenkan[30], (500.0 + 31.0) / 2) << "the new slot sees the changed high";
}

TEST(Ichimoku, PriceRangeCountsOnlyBarsPastKijunAndSenkouB) {
    std::vector<double> closes = closesFrom(10, 60);
    closes[52] = 1000.0; // a spike that shows which slots count
    Attached<IchimokuIndicator> ichimoku(barsWithCloses(closes));
    ichimoku.indicator.mEnabled = true;
    // Periods of one make each line equal its bar's close, so the range reads closes directly.
    ichimoku.indicator.mTenkanPeriod = 1;
    ichimoku.indicator.mKijunPeriod = 1;
    ichimoku.indicator.mSenkouBPeriod = 1;
    ASSERT_TRUE(ichimoku.indicator.updateData());
    // Periods of one: every line is the bar's own midpoint, its close. With kijun and senkou B
    // periods of 1 the range starts at bar 2.
    EXPECT_EQ(ichimoku.indicator.getMinMax(0, 4), (std::pair{12.0, 13.0}));
    ichimoku.indicator.mKijunPeriod = 50; // only where the range starts: the lines stay as computed
    EXPECT_EQ(ichimoku.indicator.getMinMax(0, 53), (std::pair{61.0, 1000.0})) << "bars 51 and 52";
    // Every slot before 50 lies before the first counted slot, 51.
    EXPECT_EQ(ichimoku.indicator.getMinMax(0, 50), NO_RANGE);
    // Slots 55 ... 59 hold closes 65 ... 69.
    EXPECT_EQ(ichimoku.indicator.getMinMax(55, 100), (std::pair{65.0, 69.0})) << "slots past the end are skipped";
}

TEST(Ichimoku, BarByBarEqualsAFullComputation) {
    // Periods shorter than the defaults give each line many full windows over 150 bars.
    const std::vector<Bar> bars = randomBars(150, 7);
    const std::function<void(IchimokuIndicator &)> periods = [](IchimokuIndicator &i) {
        i.mTenkanPeriod = 5;
        i.mKijunPeriod = 13;
        i.mSenkouBPeriod = 31;
    };
    EXPECT_TRUE(sameSeries(fedBarByBar<IchimokuIndicator>(bars, periods, false),
                           computedAtOnce<IchimokuIndicator>(bars, periods)));
    // This run first computes each new slot from a different close, then from the final bar.
    EXPECT_TRUE(sameSeries(fedBarByBar<IchimokuIndicator>(bars, periods, true),
                           computedAtOnce<IchimokuIndicator>(bars, periods)))
        << "a bar changed in place after its slot was computed";
}

// ---------------------------------------------------------------------------------------------
// Trend

// Closes 10, 11, ... with highs one above and lows one below: every true range is 2, so the
// ATR and its 3-bar average are 2 everywhere and the bands lie 3.6 from the close.
std::vector<Bar> rampBars(int n) {
    return barsWithCloses(closesFrom(10, n));
}

TEST(Trend, StartsAsSupportAtSlotTwentyAndRatchetsUp) {
    Attached<STIndicator> trend(rampBars(25));
    ASSERT_TRUE(trend.indicator.updateData());
    const Series &values = trend.indicator.mValues;
    ASSERT_EQ(values.size(), 25U);
    // Slots 0 ... 19 stay empty; slot 20 is the first with a value.
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_FALSE(hasValue(values[i])) << "slot " << i;
    }
    EXPECT_DOUBLE_EQ(trend.indicator.mATR->mSmoothed[20], 2.0);
    // The band is 1.8 times the 3-bar average of the ATR: 1.8 * 2 = 3.6 below bar 20's midpoint of
    // 30.
    EXPECT_DOUBLE_EQ(values[20], 30.0 - 1.8 * 2.0) << "no previous value: the lower band";
    EXPECT_DOUBLE_EQ(values[24], 34.0 - 1.8 * 2.0) << "the lower band rises with the price";
    // The range over the line runs from its lowest to its highest value, with empty slots skipped.
    EXPECT_EQ(trend.indicator.getMinMax(0, 25), (std::pair{values[20], values[24]}));

    Attached<STIndicator> twenty(rampBars(20));
    EXPECT_TRUE(twenty.indicator.updateData()) << "no slot to fill yet, but nothing failed";
    EXPECT_EQ(twenty.indicator.mValues.size(), 20U);
    // No slot has a value, so there is no range.
    EXPECT_EQ(twenty.indicator.getMinMax(0, 20), NO_RANGE);
}

TEST(Trend, CrossingsAndRatchets) {
    // Bars 0 ... 22 are the ramp (line 26.4 ... 28.4 below closes 30 ... 32); bar 23 is the one
    // tested. Its true range lifts the ATR to (2 * 19 + tr) / 20 and the 3-bar average to
    // (2 + 2 + atr) / 3.
    struct Case {
        const char *why;
        Bar bar;
        double trueRange;
        int rule; // 1 lower band, 2 upper band, 0 the previous value
    };

    const Case cases[] = {
        {"a close below the line after one above it crosses down: the upper band", ohlc(23, 25, 25, 19, 20), 13, 2},
        {"a close above the line with a narrower band: support ratchets up", ohlc(23, 32, 34, 32, 33), 2, 1},
        {"a close above the line whose lower band is below it: the line stays", ohlc(23, 31, 33, 21, 32), 12, 0},
    };
    for (const Case &c : cases) {
        std::vector<Bar> bars = rampBars(23);
        bars.push_back(c.bar);
        Attached<STIndicator> trend(bars);
        ASSERT_TRUE(trend.indicator.updateData()) << c.why;
        const double band = 1.8 * (2.0 + 2.0 + (2.0 * 19 + c.trueRange) / 20) / 3;
        const double mid = (c.bar.mHigh + c.bar.mLow) / 2;
        // For rule 0 the expected value is the line at bar 22, the slot before.
        const double expected = c.rule == 1 ? mid - band : c.rule == 2 ? mid + band : trend.indicator.mValues[22];
        EXPECT_NEAR(trend.indicator.mValues[23], expected, 1e-12) << c.why;
    }
}

TEST(Trend, CloseEqualToThePreviousLineIsNoCrossing) {
    Attached<STIndicator> trend(rampBars(21));
    ASSERT_TRUE(trend.indicator.updateData());
    const double line = trend.indicator.mValues[20]; // 26.4, below the close 30

    struct Case {
        const char *why;
        double high;
        double low;
        double expected; // computed by hand from the true range
    };

    const Case cases[] = {
        // tr = 31 - 26 = 5, atr = 43 / 20, average (2 + 2 + 2.15) / 3 = 2.05, lower 28.5 - 3.69
        {"lower band 24.81 under the line, upper above it: the line stays", 31, 26, line},
        // tr = 40 - 26.4 = 13.6, atr = 51.6 / 20, average 6.58 / 3, lower 33.2 - 3.948
        {"lower band 29.252 above the line: support ratchets up", 40, line, 33.2 - 1.8 * 6.58 / 3},
    };
    for (const Case &c : cases) {
        Attached<STIndicator> next(rampBars(21));
        next.symbol.mT1Bars.push_back(ohlc(21, c.low, c.high, std::min(c.low, line), line));
        ASSERT_TRUE(next.indicator.updateData()) << c.why;
        EXPECT_NEAR(next.indicator.mValues[21], c.expected, 1e-12) << c.why;
    }
}

TEST(Trend, ShorterBarsWithoutAResetStartOverAndAreLogged) {
    Attached<STIndicator> trend(rampBars(30));
    ASSERT_TRUE(trend.indicator.updateData());
    std::vector<Bar> fewer = randomBars(25, 3);
    // Fewer bars replace the series without a resetData call.
    trend.symbol.mT1Bars = fewer;
    LogCapture log;
    EXPECT_TRUE(trend.indicator.updateData());
    EXPECT_TRUE(log.contains("error bars count missmatchs with ST")) << log.text();
    Attached<STIndicator> fresh(fewer);
    ASSERT_TRUE(fresh.indicator.updateData());
    // After logging, the series is computed again from the start and matches a fresh indicator
    // over the same 25 bars.
    EXPECT_TRUE(sameSeries({trend.indicator.mValues}, {fresh.indicator.mValues}));
}

TEST(Trend, BarByBarWithLiveChangesEqualsAFullComputation) {
    // Three seeds give the random walks more crossings to test.
    for (const unsigned seed : {1U, 2U, 3U}) {
        const std::vector<Bar> bars = randomBars(120, seed);
        const std::function<void(STIndicator &)> defaults = [](STIndicator &) {};
        EXPECT_TRUE(
            sameSeries(fedBarByBar<STIndicator>(bars, defaults, true), computedAtOnce<STIndicator>(bars, defaults)))
            << "seed " << seed;
    }
}

TEST(Trend, ADisabledTrendComputesNothing) {
    Attached<STIndicator> trend(rampBars(25));
    trend.indicator.mEnabled = false;
    EXPECT_FALSE(trend.indicator.updateData());
    EXPECT_TRUE(trend.indicator.mValues.empty());
    // The ATR it uses is not computed either.
    EXPECT_TRUE(trend.indicator.mATR->mSmoothed.empty());
}

// ---------------------------------------------------------------------------------------------
// Pivot Point

TEST(PivotPoint, RuleOnVisibleBars) {
    // P is the half-width. U = 60 lies well inside the indices that may hold a pivot, 54 ... 76
    // for P = 3 and N = 80.
    constexpr int P = 3;
    constexpr size_t N = 80;
    constexpr size_t U = 60;

    struct Case {
        const char *why;
        std::vector<std::pair<size_t, std::pair<double, double>>> bars; // index -> (high, low)
        size_t index;
        std::optional<Pivot> expected;
    };

    // Every other bar has high 20 and low 10.
    const Case cases[] = {
        {"a strict low within the half-width", {{U, {20, 5}}}, U, Pivot{PivotKind::Low, 5}},
        {"an equal low at distance 2 does not spoil it", {{U, {20, 5}}, {U + 2, {20, 5}}}, U, Pivot{PivotKind::Low, 5}},
        {"an equal low at distance 1 is no strict three-bar low", {{U, {20, 5}}, {U - 1, {20, 5}}}, U, std::nullopt},
        {"a lower low at the half-width spoils it", {{U, {20, 5}}, {U - P, {20, 4}}}, U, std::nullopt},
        {"a lower low just past the half-width does not",
         {{U, {20, 5}}, {U + P + 1, {20, 4}}},
         U,
         Pivot{PivotKind::Low, 5}},
        {"a strict high", {{U, {25, 10}}}, U, Pivot{PivotKind::High, 25}},
        {"an equal high at distance P does not spoil it",
         {{U, {25, 10}}, {U - P, {25, 10}}},
         U,
         Pivot{PivotKind::High, 25}},
        {"a higher high at distance 2 spoils it", {{U, {25, 10}}, {U + 2, {26, 10}}}, U, std::nullopt},
        {"a strict low that fails is never tested as a high", {{U, {25, 5}}, {U + 2, {20, 4}}}, U, std::nullopt},
        {"no pivot on the first P + 51 bars", {{P + 50, {20, 5}}}, P + 50, std::nullopt},
        {"the first bar that may be one", {{P + 51, {20, 5}}}, P + 51, Pivot{PivotKind::Low, 5}},
        {"no pivot on the last P bars", {{N - P, {25, 10}}}, N - P, std::nullopt},
        {"the last bar that may be one", {{N - P - 1, {25, 10}}}, N - P - 1, Pivot{PivotKind::High, 25}},
        {"flat bars have no pivot", {}, U, std::nullopt},
    };
    // Each case starts from N flat bars and changes only its own bars. From the cases, a low pivot
    // needs strictly higher lows at distance 1 and no lower low up to distance P. A high pivot
    // needs no higher high up to distance P, and an equal one at distance P is allowed. The low
    // test comes first, and a low that fails ends the search.
    for (const Case &c : cases) {
        std::vector<Bar> bars;
        for (size_t i = 0; i < N; ++i) {
            bars.push_back(ohlc(i, 15, 20, 10, 15));
        }
        for (const auto &[index, highLow] : c.bars) {
            bars[index].mHigh = highLow.first;
            bars[index].mLow = highLow.second;
        }
        // pivotAt gives the kind and price of the pivot at the index, or no value.
        EXPECT_EQ(pivotAt(bars, P, c.index), c.expected) << c.why;
    }
}

TEST(PivotPoint, IndicatorUsesItsPeriodAsTheHalfWidthAndComputesNothing) {
    std::vector<Bar> bars;
    for (size_t i = 0; i < 100; ++i) {
        bars.push_back(ohlc(i, 15, 20, 10, 15));
    }
    bars[70].mLow = 5;
    bars[77].mLow = 4; // at distance 7: inside the default half-width of 10, outside 5
    Attached<PivotPointIndicator> pivot(bars);
    EXPECT_TRUE(pivot.indicator.updateData());
    // pivot() answers from the bars and the current period. With half-width 10, bar 77's lower low
    // spoils the low at 70.
    EXPECT_EQ(pivot.indicator.pivot(70), std::nullopt);
    pivot.indicator.setParam(0, int64_t{5});
    EXPECT_EQ(pivot.indicator.mPeriod, 5);
    EXPECT_EQ(pivot.indicator.getFullName(), QStringLiteral("Pivot Point(5)"));
    // After setParam(0, 5) and no further updateData, the low at 70 is found.
    EXPECT_EQ(pivot.indicator.pivot(70), (Pivot{PivotKind::Low, 5}));
    EXPECT_EQ(pivot.indicator.getMinMax(0, 100).second, 0.0) << "adds nothing to the price range";
    pivot.indicator.mEnabled = false;
    // Disabled, updateData reports false.
    EXPECT_FALSE(pivot.indicator.updateData());
}

// ---------------------------------------------------------------------------------------------
// Support/ Resistance (members and range; the level finder has tests of its own)

TEST(Levels, RangesOverItsLevelsOnlyWhileLive) {
    Attached<LevelsIndicator> levels(barsWithCloses({10, 11, 12.5}));
    levels.symbol.mLive = true;
    EXPECT_EQ(levels.indicator.getMinMax(0, 3), (std::pair{12.5, 12.5})) << "no levels: the last close twice";
    // Levels are set directly; the range spans the lowest and highest of them, whatever their
    // order.
    levels.indicator.mLevels = {11.0, 9.5, 14.0};
    EXPECT_EQ(levels.indicator.getMinMax(0, 3), (std::pair{9.5, 14.0}));
    levels.symbol.mLive = false;
    EXPECT_EQ(levels.indicator.getMinMax(0, 3), NO_RANGE) << "away from the latest bars";
    levels.indicator.resetData();
    EXPECT_TRUE(levels.indicator.mLevels.empty());
    Attached<LevelsIndicator> noBars({});
    noBars.symbol.mLive = true;
    // With no bars there is no last close to fall back on.
    EXPECT_EQ(noBars.indicator.getMinMax(0, 3), NO_RANGE);
}

} // namespace
