/*
 * Tests the candlestick pattern finder getPatterns and the trend helpers isUptrend and isDowntrend
 * on the symbol of a fake window. Each test builds a short chart with the fixture's chart method
 * and asks for the patterns of bar K. chart pins the smoothed average true range at A on every bar
 * and sets the "Trend" line only on the bar before the tested one. The table test meets every rule
 * twice: once it must fire with its expected sense, and once, after a single nudge to one candle,
 * it must not. The remaining tests cover the trend a rule needs, the window's pattern choice, the
 * first bars, doji precedence, a shadow boundary, an unusable range and the trend taken from
 * closes.
 */
#include "../core/fakewindows.h"
#include "../logcapture.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/stindicator.h"
#include "analysis/patterns.h"
#include "core/symbolservices.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One candle as open, high, low and close; the table lists them oldest first.
struct Ohlc {
    double o, h, l, c;
};

enum class Trend { Up, Down, None };

// A chart with the average true range pinned at 3.0, so that every threshold is a plain number:
// d1 0.1, d2 0.2, f 0.43, g6 0.5, g5 0.6, e 0.75, q 1, ls 1.2, t8 0.375, s 1.95.
class PatternTest : public ::testing::Test {
protected:
    // Index of the tested bar: chart always builds K + 1 = 11 bars, so bar K is the last one.
    static constexpr int K = 10;
    // The pinned average true range; every threshold in the table comments is a fraction of it,
    // such as A/30 = 0.1 or A/4 = 0.75.
    static constexpr double A = 3.0;

    // The factory is installed before the window is made, so that the symbol can hand out the
    // named indicators chart looks up.
    void SetUp() override {
        installIndicatorFactory();
        mWindow = std::make_unique<FakeWindow>(QStringLiteral("VNM"));
    }

    // Puts the shared symbolServices() back to a default object, so that no state carries into the
    // next test.
    void TearDown() override { symbolServices() = SymbolServices{}; }

    Symbol &symbol() { return *mWindow->mSymbol; }

    // Bars K - 4 .. K are the candles c4 .. c0; the ones before are quiet fillers.
    void chart(const std::vector<Ohlc> &candles, Trend trend) {
        std::vector<Bar> bars;
        // fromEnd counts back from bar K, and a candle is taken while fromEnd is under the candle
        // count. With three candles, bars 8, 9 and 10 get candles[0], [1] and [2], and bars 0 to 7
        // get the quiet filler that closes at 100.2.
        for (int i = 0; i <= K; ++i) {
            const int fromEnd = K - i;
            const Ohlc p = fromEnd < static_cast<int>(candles.size())
                               ? candles[candles.size() - 1 - static_cast<size_t>(fromEnd)]
                               : Ohlc{100, 100.5, 99.5, 100.2};
            // Every bar falls on the same date, at consecutive times starting from 90000, with a
            // volume of 100.
            bars.emplace_back(20210802, (900 + i) * 100, p.o, p.h, p.l, p.c, 100);
        }
        // The bars are replaced whole on each call, which lets a test rebuild the chart after a
        // nudge.
        symbol().mT1Bars = bars;
        // The cast assumes that the factory's "Average True Range" is an ATRIndicator. Its
        // smoothed series is filled with A on every bar, so the pattern rules read A whatever the
        // candles are.
        auto *atr = dynamic_cast<ATRIndicator *>(symbol().getIndicator(QStringLiteral("Average True Range")));
        atr->mEnabled = true;
        atr->mSmoothed.assign(bars.size(), A);
        auto *line = dynamic_cast<STIndicator *>(symbol().getIndicator(QStringLiteral("Trend")));
        line->mEnabled = true;
        // Every slot starts out as EMPTY_SLOT, so only the bar before c0 can show a trend through
        // the line.
        line->mValues.assign(bars.size(), EMPTY_SLOT);
        const double before = bars[K - 1].mClose;
        if (trend != Trend::None) {
            // With a single candle the bar before it is a filler that closes at 100.2, so Down
            // puts the line at 101.2 and Up puts it at 99.2.
            line->mValues[K - 1] = trend == Trend::Up ? before - 1.0 : before + 1.0;
        }
    }

    // Returns mBullish of the first pattern with the short name code at bar k, which the table
    // compares as 1, -1 or 0. It returns nullopt when no pattern with that code is found.
    std::optional<int> senseOf(const char *code, int k = K) {
        for (const Pattern &hit : getPatterns(symbol(), k, symbol().mT1Bars)) {
            if (hit.mShortName == QLatin1String(code)) {
                return hit.mBullish;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<FakeWindow> mWindow;
};

// One table row: the rule's short name, its candles, the trend it needs, the sense it must report,
// and the single change that must make it miss.
struct RuleCase {
    const char *code;
    std::vector<Ohlc> candles; // oldest first, ending with c0
    Trend trend;
    int sense;
    const char *nudge; // the one change that makes the rule miss
    // Changes the row's copy of the candles in place, often one field of c0 or c1.
    std::function<void(std::vector<Ohlc> &)> apply;
};

// c(n) is the candle n bars before the tested one.
Ohlc &c(std::vector<Ohlc> &candles, size_t n) {
    // n = 0 is the last candle, the one tested; n must be smaller than the candle count.
    return candles[candles.size() - 1 - n];
}

TEST_F(PatternTest, EveryRuleHitsAndMissesJustAcrossOneThreshold) {
    // Worked rows: DD's range is 100.05 - 98.8 = 1.25, at least A/3 = 1, and a low of 99.2 cuts it
    // to 0.85. D's body is 0.02, within A/30 = 0.1, and a close of 100.15 makes it 0.15.
    const RuleCase cases[] = {
        {"AB",
         {{103, 103.2, 100.8, 101}, {100, 100.5, 99.8, 100}, {101, 103.2, 100.9, 103}},
         Trend::None,
         1,
         "c0 low under c1 high",
         [](auto &v) { c(v, 0).l = 100.4; }},
        {"DC",
         {{100, 104.5, 99.8, 104}, {105, 105.2, 101.2, 101.5}},
         Trend::None,
         -1,
         "c0 closes above c1's middle",
         [](auto &v) { c(v, 0).c = 102.5; }},
        {"DS",
         {{104, 104.2, 101.3, 101.5}, {100.5, 100.8, 100.2, 100.5}},
         Trend::None,
         1,
         "doji opens above c1's close",
         [](auto &v) { c(v, 0).o = c(v, 0).c = 101.8; }},
        {"TG",
         {{106, 106.2, 102.8, 103}, {102, 102.2, 97.8, 98}, {99, 102.7, 98.8, 102.5}},
         Trend::None,
         -1,
         "c0 closes above c2's close",
         [](auto &v) { c(v, 0).c = 103.5; }},
        {"DD", {{100, 100.05, 98.8, 100.02}}, Trend::None, 0, "range below A/3", [](auto &v) { c(v, 0).l = 99.2; }},
        {"E",
         {{100.5, 100.7, 99.9, 100}, {99.8, 101, 99.7, 100.8}},
         Trend::None,
         1,
         "c0 closes below c1's open",
         [](auto &v) { c(v, 0).c = 100.4; }},
        {"ED",
         {{100, 103.2, 99.8, 103}, {103.5, 103.8, 103.3, 103.5}, {103, 103.1, 100.8, 101}},
         Trend::None,
         -1,
         "c0 closes above c2's middle",
         [](auto &v) { c(v, 0).c = 102; }},
        {"ES",
         {{100, 103.2, 99.8, 103}, {103.4, 104, 103.3, 103.8}, {103, 103.1, 100.8, 101}},
         Trend::None,
         -1,
         "star body above A/4",
         [](auto &v) { c(v, 1).c = 104.3; }},
        {"TM",
         {{100, 103.5, 99.5, 103},
          {102.8, 103, 102.1, 102.3},
          {102.2, 102.4, 101.5, 101.7},
          {101.6, 101.8, 100.9, 101.1},
          {101.2, 104.2, 101, 104}},
         Trend::None,
         1,
         "c0 closes under c4's close",
         [](auto &v) { c(v, 0).c = 102.9; }},
        {"W",
         {{100, 100.8, 99.8, 100.5}, {101.2, 102, 101, 101.8}},
         Trend::None,
         1,
         "gap closed",
         [](auto &v) { c(v, 0).l = 100.7; }},
        {"GD",
         {{100, 101.5, 99.95, 100.02}},
         Trend::None,
         -1,
         "close above the low by more than A/30",
         [](auto &v) { c(v, 0).l = 99.9; }},
        {"H",
         {{100, 100.7, 98.5, 100.6}},
         Trend::Down,
         1,
         "upper shadow above A/15",
         [](auto &v) { c(v, 0).h = 100.85; }},
        {"HM",
         {{100.6, 100.7, 98.5, 100}},
         Trend::None,
         -1,
         "upper shadow above A/15",
         [](auto &v) { c(v, 0).h = 100.9; }},
        {"HR",
         {{103, 103.2, 99.8, 100}, {101, 102, 100.8, 101.8}},
         Trend::None,
         1,
         "c0 high above c1's open",
         [](auto &v) { c(v, 0).h = 103.1; }},
        {"HC",
         {{103, 103.2, 99.8, 100}, {101.5, 101.8, 101.2, 101.5}},
         Trend::None,
         1,
         "doji under c1's close",
         [](auto &v) { c(v, 0).o = c(v, 0).c = 99.9; }},
        {"IH",
         {{100, 102.2, 99.9, 100.6}},
         Trend::Down,
         1,
         "lower shadow above A/15",
         [](auto &v) { c(v, 0).l = 99.7; }},
        {"K",
         {{100, 102.05, 99.95, 102}, {99, 99.05, 96.95, 97}},
         Trend::None,
         -1,
         "c0 opens less than A/4 under c1",
         [](auto &v) { c(v, 0).o = 99.5; }},
        {"LS", {{100, 102.2, 99.9, 100.2}}, Trend::None, -1, "range under A/2.5", [](auto &v) { c(v, 0).h = 101; }},
        {"M",
         {{100, 102.05, 99.95, 102}},
         Trend::None,
         1,
         "upper shadow above A/30",
         [](auto &v) { c(v, 0).h = 102.15; }},
        {"MD",
         {{103, 103.2, 99.8, 100}, {99.5, 99.8, 99.2, 99.5}, {99.7, 102.2, 99.6, 102}},
         Trend::Down,
         1,
         "c0 closes under c2's middle",
         [](auto &v) { c(v, 0).c = 101.4; }},
        {"MS",
         {{103, 103.2, 99.8, 100}, {99.2, 99.7, 99.1, 99.5}, {99.7, 102.2, 99.6, 102}},
         Trend::Down,
         1,
         "star body above A/6",
         [](auto &v) { c(v, 1).c = 99.8; }},
        {"N",
         {{103, 103.2, 99.5, 100}, {99.2, 99.8, 99, 99.6}},
         Trend::None,
         -1,
         "c0 body A/5",
         [](auto &v) { c(v, 0).c = 99.8; }},
        {"P",
         {{103, 103.2, 100.8, 101}, {100.5, 102.7, 100.4, 102.5}},
         Trend::Down,
         1,
         "c0 closes under c1's middle",
         [](auto &v) { c(v, 0).c = 101.8; }},
        {"SS",
         {{100, 102.2, 99.9, 100.6}},
         Trend::Up,
         -1,
         "lower shadow above A/15",
         [](auto &v) { c(v, 0).l = 99.7; }},
        {"ST",
         {{100, 100.8, 99.5, 100.3}},
         Trend::None,
         0,
         "upper shadow under the body",
         [](auto &v) { c(v, 0).h = 100.5; }},
        {"3B",
         {{106, 106.1, 103.4, 103.5}, {105, 105.1, 102.4, 102.5}, {104, 104.1, 101.4, 101.5}},
         Trend::None,
         -1,
         "c0 closes A/8 above its low",
         [](auto &v) { c(v, 0).l = 101; }},
        {"3W",
         {{100, 102.6, 99.9, 102.5}, {101, 103.6, 100.9, 103.5}, {102, 104.6, 101.9, 104.5}},
         Trend::None,
         1,
         "c0 closes A/8 under its high",
         [](auto &v) { c(v, 0).h = 105; }},
        {"3S",
         {{100, 100.3, 99.8, 100}, {100.6, 100.9, 100.4, 100.6}, {100.2, 100.4, 100, 100.2}},
         Trend::Up,
         -1,
         "middle star not above the others",
         [](auto &v) { c(v, 1).o = c(v, 1).c = 100.1; }},
        {"T",
         {{103, 103.2, 100.2, 100.5}, {100.6, 101.6, 100.25, 101.5}},
         Trend::Down,
         1,
         "lows differ by more than A/30",
         [](auto &v) { c(v, 0).l = 100.4; }},
        {"D", {{100, 100.3, 99.8, 100}}, Trend::None, 0, "body above A/30", [](auto &v) { c(v, 0).c = 100.15; }},
    };
    // The table must hold exactly one row per pattern, so a new pattern cannot be added without
    // its hit-and-miss row.
    ASSERT_EQ(std::size(cases), PATTERN_COUNT);
    for (const RuleCase &row : cases) {
        // This is a copy, because apply changes the candles between the hit and the miss.
        std::vector<Ohlc> candles = row.candles;
        chart(candles, row.trend);
        EXPECT_EQ(senseOf(row.code), row.sense) << row.code << " should hit";
        // The same trend is used for the miss, so the nudge alone decides the result.
        row.apply(candles);
        chart(candles, row.trend);
        EXPECT_EQ(senseOf(row.code), std::nullopt) << row.code << " should miss: " << row.nudge;
    }
}

// The H candle fires with Trend::Down in the table; here the same candle under an up trend or no
// trend must give no H.
TEST_F(PatternTest, TrendRulesNeedTheirTrend) {
    const std::vector<Ohlc> hammer{{100, 100.7, 98.5, 100.6}};
    for (const Trend trend : {Trend::Up, Trend::None}) {
        chart(hammer, trend);
        EXPECT_EQ(senseOf("H"), std::nullopt);
    }
}

TEST_F(PatternTest, WindowChoiceAndFirstBars) {
    const std::vector<Ohlc> doji{{100, 100.3, 99.8, 100}};
    chart(doji, Trend::None);
    // Bar 4 here is still a filler, yet the call must give no patterns at all for it.
    EXPECT_TRUE(getPatterns(symbol(), 4, symbol().mT1Bars).empty()) << "bar 4 never has patterns";
    // Keeping the last 11 - 5 = 6 bars moves the doji from bar 10 to bar 5, which may already have
    // patterns.
    symbol().mT1Bars.keepLast(symbol().mT1Bars.size() - (K - 5));
    EXPECT_EQ(senseOf("D", 5), 0) << "bar 5 may";

    chart(doji, Trend::None);
    // Once the window stops using all patterns, only those marked in mPatterns are looked for, and
    // the map is still empty here.
    mWindow->mUseAllPatterns = false;
    EXPECT_TRUE(getPatterns(symbol(), K, symbol().mT1Bars).empty()) << "an empty choice finds nothing";
    // Marking only "D" must give exactly one hit, reported under its full name.
    mWindow->mPatterns[QStringLiteral("D")] = true;
    const std::vector<Pattern> hits = getPatterns(symbol(), K, symbol().mT1Bars);
    ASSERT_EQ(hits.size(), 1U);
    EXPECT_EQ(hits[0].mName, QStringLiteral("Doji"));
}

TEST_F(PatternTest, DojiOnlyWithoutAnotherDojiPattern) {
    // The DD candle from the table: a range of 1.25, a body of 0.02 and a close 0.03 under the
    // high.
    chart({{100, 100.05, 98.8, 100.02}}, Trend::None);
    std::vector<QString> names;
    for (const Pattern &hit : getPatterns(symbol(), K, symbol().mT1Bars)) {
        names.push_back(hit.mName);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("Dragonfly Doji")), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), QStringLiteral("Doji")), names.end());
}

TEST_F(PatternTest, LongShadowBoundaryAndMarubozuKicking) {
    // The range is 10 and the upper shadow is 110 - 103 = 7, exactly 0.7 of the range, so a rule
    // that needs more than 0.7 misses.
    chart({{101, 110, 100, 103}}, Trend::None); // upper shadow exactly 0.7 of the range
    EXPECT_EQ(senseOf("LS"), std::nullopt) << "not above 0.7, and the lower shadow is short";

    // c1 is a black marubozu from 102 to 100, and c0 a white one from 103 to 105, both with
    // shadows of 0.05, within A/30. c0 opens 1 above c1's open, more than A/4 = 0.75.
    chart({{102, 102.05, 99.95, 100}, {103, 105.05, 102.95, 105}}, Trend::None);
    EXPECT_EQ(senseOf("M"), 1);
    EXPECT_EQ(senseOf("K"), 1) << "after a black marubozu opening more than A/4 lower";
}

TEST_F(PatternTest, UnusableRangeSkipsEverythingAndASwitchedOffRangeIsComputed) {
    chart({{100, 100.3, 99.8, 100}}, Trend::None);
    auto *atr = dynamic_cast<ATRIndicator *>(symbol().getIndicator(QStringLiteral("Average True Range")));
    // A range of zero at the tested bar cannot scale any threshold, so getPatterns must return
    // nothing and write a debug line.
    atr->mSmoothed.back() = 0.0;
    {
        LogCapture log;
        EXPECT_TRUE(getPatterns(symbol(), K, symbol().mT1Bars).empty());
        EXPECT_TRUE(log.contains("debug wtf ??"));
    }
    // Disabled and reset, the ATR holds fewer values than there are bars; getPatterns must compute
    // it again for all of them.
    atr->mEnabled = false;
    atr->resetData();
    getPatterns(symbol(), K, symbol().mT1Bars);
    EXPECT_EQ(atr->mSmoothed.size(), symbol().mT1Bars.size()) << "a disabled ATR behind the bars is brought up";
}

TEST_F(PatternTest, TrendWithoutTheTrendLine) {
    // Closes rising by 1 a bar with the range at 0.5: bar 12 is 5 above bar 7 and 8 above bar 4.
    std::vector<Bar> bars;
    // The closes run from 100 to 113. High and low stay 1 on either side, but the ATR is pinned by
    // hand below.
    for (int i = 0; i < 14; ++i) {
        bars.emplace_back(20210802, (900 + i) * 100, 100 + i, 101 + i, 99 + i, 100 + i, 100);
    }
    symbol().mT1Bars = bars;
    // With the Trend line off, the helpers judge the trend from closes against the range.
    dynamic_cast<STIndicator *>(symbol().getIndicator(QStringLiteral("Trend")))->mEnabled = false;
    auto *atr = dynamic_cast<ATRIndicator *>(symbol().getIndicator(QStringLiteral("Average True Range")));
    // At a range of 0.5, a rise of 5 over five bars or 8 over eight bars beats it.
    atr->mSmoothed.assign(bars.size(), 0.5);
    EXPECT_TRUE(isUptrend(symbol(), 12, bars));
    EXPECT_FALSE(isDowntrend(symbol(), 12, bars));
    EXPECT_FALSE(isUptrend(symbol(), 8, bars)) << "fewer than nine bars back";
    // At a range of 7 the same rises no longer beat it, so there is no up trend.
    atr->mSmoothed.assign(bars.size(), 7.0);
    EXPECT_FALSE(isUptrend(symbol(), 12, bars)) << "the rise must beat the range";
    // An empty range slot at the tested bar gives no up trend either.
    atr->mSmoothed[12] = EMPTY_SLOT;
    EXPECT_FALSE(isUptrend(symbol(), 12, bars));
}

} // namespace
