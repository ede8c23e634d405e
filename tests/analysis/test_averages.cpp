/*
 * Tests the averages of analysis/averages.h and the MA, standard deviation, Bollinger band and
 * envelopes indicators. The bars come from barsWithCloses, mostly on ramps, so each expected value
 * can be worked out by hand. The tests check how many bars each warm-up needs, and that the last
 * stored slot is recomputed when the live bar changes in place and a new bar follows. They also
 * check that the helpers zero their leading empty slots and that parameters are read and written
 * with logged refusals. Finally, a MissingValue inside an update must be caught and logged.
 * LogCapture holds the log text that the assertions search.
 */
#include "../logcapture.h"
#include "analysis/averages.h"
#include "analysis/indicators/bbindicator.h"
#include "analysis/indicators/envelopesindicator.h"
#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/stdindicator.h"
#include "indicatorfixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

std::vector<double> closesOf(const std::vector<Bar> &bars) {
    std::vector<double> closes;
    for (const Bar &bar : bars) {
        closes.push_back(bar.mClose);
    }
    return closes;
}

// Bar i closes at i + 1, so the mean of any window is the mean of consecutive integers.
std::vector<double> ramp(int n) {
    std::vector<double> closes(static_cast<size_t>(n));
    std::iota(closes.begin(), closes.end(), 1.0);
    return closes;
}

TEST(Averages, MovingAverageNeedsMoreBarsThanItsPeriod) {
    // The default period is 40, and 40 bars are not enough for any value.
    Attached<MAIndicator> forty(barsWithCloses(ramp(40)));
    EXPECT_FALSE(forty.indicator.updateData());
    EXPECT_EQ(forty.indicator.mValues.size(), 40U);
    EXPECT_TRUE(std::none_of(forty.indicator.mValues.begin(), forty.indicator.mValues.end(), hasValue));

    Attached<MAIndicator> fortyOne(barsWithCloses(ramp(41)));
    EXPECT_TRUE(fortyOne.indicator.updateData());
    // Slot 39 is the first slot with 40 bars behind it. The sum of 1..40 is 820, and 820 / 40
    // gives 20.5.
    EXPECT_FALSE(hasValue(fortyOne.indicator.mValues[38]));
    EXPECT_DOUBLE_EQ(fortyOne.indicator.mValues[39], 20.5) << "mean of closes 1..40";
    EXPECT_DOUBLE_EQ(fortyOne.indicator.mValues[40], 21.5) << "mean of closes 2..41";

    Attached<MAIndicator> periodOne(barsWithCloses(ramp(10)));
    periodOne.indicator.mPeriod = 1;
    EXPECT_FALSE(periodOne.indicator.updateData()) << "a period below 2 computes nothing";
}

TEST(Averages, MovingAverageRecomputesTheLastStoredSlot) {
    Attached<MAIndicator> ma(barsWithCloses(ramp(45)));
    ma.indicator.mPeriod = 4;
    ASSERT_TRUE(ma.indicator.updateData());
    Bar live = ma.symbol.mT1Bars.back();
    live.mClose = 145.0; // the live bar changed in place
    // Slot 44's close changes from 45 to 145. If the update computed only slots after the last
    // stored one, slot 44 would keep (42 + 43 + 44 + 45) / 4 = 43.5.
    ma.symbol.mT1Bars.setLast(live);
    ma.symbol.mT1Bars.push_back(barsWithCloses(ramp(46)).back());
    ASSERT_TRUE(ma.indicator.updateData());
    EXPECT_DOUBLE_EQ(ma.indicator.mValues[44], (42 + 43 + 44 + 145) / 4.0);
    EXPECT_DOUBLE_EQ(ma.indicator.mValues[45], (43 + 44 + 145 + 46) / 4.0);
}

TEST(Averages, ExponentialAverageRecomputesTheLastStoredSlot) {
    std::vector<Bar> bars = barsWithCloses(ramp(5));
    Series ema;
    // Period 3 gives weight 2 / (3 + 1) = 0.5. The seed in slot 3 is the mean of closes 1, 2 and
    // 3.
    EMA(closesOf(bars), ema, 3);
    bars.back().mClose = 9.0; // the live bar changed in place
    EMA(closesOf(bars), ema, 3);
    EXPECT_DOUBLE_EQ(ema[3], 2.0) << "the seed averages earlier bars";
    EXPECT_DOUBLE_EQ(ema[4], 9.0 * 0.5 + 2.0 * 0.5);
    bars.push_back(barsWithCloses(ramp(6)).back());
    EMA(closesOf(bars), ema, 3);
    // Slot 4 is now 0.5 × 9 + 0.5 × 2 = 5.5. Slot 5 uses that value, not the 3.5 that came before
    // the change.
    EXPECT_DOUBLE_EQ(ema[5], 6.0 * 0.5 + 5.5 * 0.5) << "the new slot continues from the changed one";

    Series onlyTheSeedSlot;
    bars.resize(4);
    // Only four bars are left, so slot 3 holds the seed alone. The seed averages bars 0 to 2, so
    // bar 3's close cannot move it.
    EMA(closesOf(bars), onlyTheSeedSlot, 3);
    bars.back().mClose = 40.0;
    EMA(closesOf(bars), onlyTheSeedSlot, 3);
    EXPECT_DOUBLE_EQ(onlyTheSeedSlot[3], 2.0) << "a change of the seed slot's own bar leaves the seed";
}

TEST(Averages, HelperFunctions) {
    const std::vector<Bar> five = barsWithCloses(ramp(5));
    Series ema;
    EMA(closesOf(five), ema, 3);
    ASSERT_EQ(ema.size(), 5U);
    EXPECT_EQ(Series(ema.begin(), ema.begin() + 3), Series(3, 0.0)) << "slots before the seed hold 0.0";
    EXPECT_DOUBLE_EQ(ema[3], 2.0) << "seed one slot after the bars it averages";
    // Here the fifth close is still 5, giving 0.5 × 5 + 0.5 × 2.0 = 3.5.
    EXPECT_DOUBLE_EQ(ema[4], 3.5);

    Series exact;
    // Three bars leave no slot 3 for the seed. The output is still sized to the bars, and its
    // slots stay empty.
    EXPECT_THROW(EMA(closesOf(barsWithCloses(ramp(3))), exact, 3), MissingValue) << "no slot for the seed";
    EXPECT_EQ(exact.size(), 3U);
    EXPECT_FALSE(hasValue(exact[0]));

    Series source{EMPTY_SLOT, EMPTY_SLOT, EMPTY_SLOT, 3.0, 6.0};
    Series ma;
    // MA writes 0.0 into the source's own empty slots. Slot 3 therefore averages 0.0 and 3.0, and
    // slot 4 averages 3.0 and 6.0.
    MA(source, ma, 2);
    EXPECT_EQ(Series(source.begin(), source.begin() + 3), Series(3, 0.0)) << "leading empty slots become 0.0";
    EXPECT_DOUBLE_EQ(ma[3], 1.5);
    EXPECT_DOUBLE_EQ(ma[4], 4.5);

    Series typical;
    maTypicalPrice(five, typical, 2);
    // Bar 0: (2 + 0.5 + 1) / 3 (its low is halved to stay positive); bar 1: (3 + 1 + 2) / 3.
    EXPECT_DOUBLE_EQ(typical[1], (3.5 / 3.0 + 2.0) / 2.0);

    Series macdLike{EMPTY_SLOT, 2.0, 2.0, 2.0, 4.0};
    Series signal;
    // Period 2 gives weight 2 / 3. Slot 3 is 2/3 × 2.0 plus 1/3 × the 0.0 in slot 2.
    EMA2(macdLike, signal, 2);
    EXPECT_EQ(Series(macdLike.begin(), macdLike.begin() + 2), Series(2, 0.0)) << "the seed window is zeroed";
    EXPECT_DOUBLE_EQ(signal[2], 0.0);
    EXPECT_DOUBLE_EQ(signal[3], 2.0 * 2.0 / 3.0);
}

TEST(Averages, StandardDeviationIsTwoSigma) {
    struct Case {
        const char *why;
        std::vector<double> closes;
        double expected;
    };

    const Case cases[] = {
        {"constant closes", std::vector<double>(12, 7.0), 0.0},
        {"closes alternating 1 and 3 over an even period", {1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3}, 2.0},
    };
    for (const Case &c : cases) {
        Attached<STDIndicator> std(barsWithCloses(c.closes));
        std.indicator.setPeriod(4);
        ASSERT_TRUE(std.indicator.updateData()) << c.why;
        // Slot 3 is the first slot with a full window of 4 closes.
        for (size_t i = 3; i < c.closes.size(); ++i) {
            EXPECT_NEAR(std.indicator.mValues[i], c.expected, 1e-12) << c.why << " slot " << i;
        }
        EXPECT_EQ(std.indicator.getFullName(), QStringLiteral("Standard Deviation(4)"));
    }
}

TEST(Averages, BandsAndEnvelopes) {
    std::vector<double> closes;
    // Closes of 99 and 101 alternate, so every window of 4 has mean 100 and deviation 1.
    for (int i = 0; i < 50; ++i) {
        closes.push_back(i % 2 == 0 ? 99.0 : 101.0);
    }
    Attached<BBIndicator> bb(barsWithCloses(closes));
    bb.indicator.setPeriod(4);
    ASSERT_TRUE(bb.indicator.updateData());
    const auto band = bb.indicator.band(10);
    ASSERT_TRUE(band.has_value());
    EXPECT_DOUBLE_EQ(band->first, 100.0);
    EXPECT_DOUBLE_EQ(band->second, 2.0) << "two standard deviations of +-1";
    // The range is the middle line plus or minus the band: 100 ± 2.
    const auto range = bb.indicator.getMinMax(0, 50);
    EXPECT_DOUBLE_EQ(range.first, 98.0);
    EXPECT_DOUBLE_EQ(range.second, 102.0);
    EXPECT_EQ(bb.indicator.getMinMax(0, 3), NO_RANGE) << "nothing computed in the warm-up";

    // Flat closes put the inner average at 100, so the bounds show the width alone.
    Attached<EnvelopesIndicator> envelopes(barsWithCloses(std::vector<double>(50, 100.0)));
    ASSERT_TRUE(envelopes.indicator.updateData());
    const auto width = envelopes.indicator.getMinMax(0, 50);
    EXPECT_DOUBLE_EQ(width.first, 99.5);
    EXPECT_DOUBLE_EQ(width.second, 100.5);
}

TEST(Parameters, ReadingAndWriting) {
    Attached<MAIndicator> ma(barsWithCloses(ramp(60)));
    ASSERT_TRUE(ma.indicator.updateData());
    // The two parameters are the colour and then the period, with a default period of 40.
    EXPECT_EQ(ma.indicator.getParamCount(), 2);
    EXPECT_EQ(ma.indicator.getParam(0), IndicatorValue(Colour{0xFF448AFF}));
    EXPECT_EQ(ma.indicator.getParam(1), IndicatorValue(int64_t{40}));
    {
        LogCapture log;
        // An index past the parameters gives no value and an error log.
        EXPECT_EQ(ma.indicator.getParam(5), std::nullopt);
        EXPECT_TRUE(log.contains("error Something is very wrong"));
    }
    {
        LogCapture log;
        // A value of the wrong kind leaves the colour unchanged and is logged at debug level.
        ma.indicator.setParam(0, int64_t{14});
        EXPECT_EQ(ma.indicator.mColor, 0xFF448AFFu) << "a number where a colour is expected";
        EXPECT_TRUE(log.contains("debug wrong runtime type"));
    }
    ma.indicator.setParam(1, int64_t{40});
    // Slot 39 would be empty if a period of 40 had been recomputed from scratch and failed.
    EXPECT_TRUE(hasValue(ma.indicator.mValues[39])) << "the same period changes nothing";
    ma.indicator.setParam(1, int64_t{10});
    EXPECT_EQ(ma.indicator.mPeriod, 10);
    EXPECT_TRUE(hasValue(ma.indicator.mValues[9])) << "recomputed with the new period";
    // With a period of 10, slot 9 is the first full window.
    EXPECT_FALSE(hasValue(ma.indicator.mValues[8]));
    {
        LogCapture log;
        // A period of 0 is refused and the stored period is kept.
        ma.indicator.setParam(1, int64_t{0});
        EXPECT_EQ(ma.indicator.mPeriod, 10) << "a period from a settings file is checked";
        EXPECT_TRUE(log.contains("refused"));
    }
    ma.indicator.setParam(0, Colour{0xFF000000});
    EXPECT_EQ(ma.indicator.mColor, 0xFF000000u);

    // enable returns whether the state changed.
    EXPECT_FALSE(ma.indicator.enable(true)) << "already on";
    EXPECT_TRUE(ma.indicator.enable(false));
    EXPECT_FALSE(ma.indicator.updateData()) << "a disabled indicator computes nothing";
    EXPECT_TRUE(hasValue(ma.indicator.mValues[9])) << "switching off keeps the series";
}

TEST(Parameters, EnvelopesForwardItsPeriodAndRecomputeItsWidth) {
    Attached<EnvelopesIndicator> envelopes(barsWithCloses(ramp(60)));
    EnvelopesIndicator &e = envelopes.indicator;
    // Envelopes reads and writes its period through the inner average mMAIdc.
    EXPECT_EQ(e.getParam(1), IndicatorValue(int64_t{40})) << "the inner average's period";
    e.setParam(1, int64_t{5});
    EXPECT_EQ(e.mMAIdc->mPeriod, 5);
    EXPECT_EQ(e.mPeriod, 20) << "the envelopes' own period has no effect";
    EXPECT_TRUE(hasValue(e.mMAIdc->mValues[4]));
    e.setParam(2, 1.5);
    EXPECT_EQ(e.mDeviation, 1.5);
    LogCapture log;
    // Unlike MA, which logs a wrong kind at debug level, Envelopes drops the integer with no log.
    e.setParam(2, int64_t{2});
    EXPECT_EQ(e.mDeviation, 1.5) << "an integer for a real";
    EXPECT_EQ(log.text(), "") << "Envelopes ignores a wrong kind silently";
}

TEST(Guard, AMissingValueStopsTheUpdateAndIsLogged) {
    Attached<STDIndicator> std(barsWithCloses(ramp(30)));
    std.indicator.setPeriod(5);
    std.indicator.resetData();
    // With the inner average disabled, the mean that STD needs is missing, so its update throws
    // MissingValue.
    std.indicator.mMA->mEnabled = false; // its mean will be missing
    LogCapture log;
    // The exception is caught inside updateData. The update still reports success and leaves every
    // slot empty.
    EXPECT_TRUE(std.indicator.updateData()) << "a stopped update still counts as done";
    EXPECT_TRUE(log.contains("STD update "));
    EXPECT_TRUE(std::none_of(std.indicator.mValues.begin(), std.indicator.mValues.end(), hasValue));
}

} // namespace
