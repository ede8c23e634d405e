/*
 * Checks SymTF::getSTLength, which counts how many consecutive bars, ending at a given index,
 * close on one side of the series' Trend line: positive counts for closes above it, negative for
 * closes below. Most cases build the line by hand with FixedTrend through seriesWithLine, so each
 * count can be traced bar by bar. One case attaches a real STIndicator and runs updateIndicators.
 * The failure cases expect a zero result together with an "error getSTLength" log line.
 */
#include "../logcapture.h"
#include "analysis/indicators/stindicator.h"
#include "core/symtf.h"
#include "indicatorfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A "Trend" whose values a test sets directly, so that run lengths can be worked out by hand.
class FixedTrend : public SymbolIndicator {
public:
    explicit FixedTrend(std::vector<double> values)
        : mValues(std::move(values)) {}

    [[nodiscard]] QString displayName() const override { return QStringLiteral("Trend"); }

    // reset and update do nothing, so the series stays exactly as the test set it.
    void reset() override {}

    void update() override {}

    [[nodiscard]] const std::vector<double> *valueSeries() const override { return &mValues; }

    std::vector<double> mValues;
};

// E marks an empty line slot in the cases: NaN, which compares equal to nothing, not even a close.
constexpr double E = std::numeric_limits<double>::quiet_NaN();

// Bars whose closes are given from bar 19 on (earlier closes are 100) against a line at 10, with
// the given slots replaced.
SymTF seriesWithLine(const std::vector<double> &lastCloses, const std::vector<std::pair<size_t, double>> &line = {}) {
    // Bars 0 ... 18 close at 100, well above the line, so a count that reached them would exceed
    // the number of given closes.
    std::vector<double> closes(19, 100.0);
    closes.insert(closes.end(), lastCloses.begin(), lastCloses.end());
    // The line is filled before bar 19 too, to show that bars up to 18 are never counted.
    std::vector<double> values(closes.size(), 10.0);
    for (const auto &[slot, value] : line) {
        // Slots index the whole series, bar 0 first, so slot 21 holds the third given close.
        values[slot] = value;
    }
    SymTF series;
    series.mBars = barsWithCloses(closes);
    // The series owns the indicator; the cases expect getSTLength to find it as the series' Trend.
    series.mTfIndicators.push_back(std::make_unique<FixedTrend>(values));
    return series;
}

TEST(SymTF, RunLengthAlongTheTrendLine) {
    struct Case {
        const char *why;
        std::vector<double> closes; // of bars 19 ... 24
        std::vector<std::pair<size_t, double>> line;
        // The bar at which the count ends, counting back from it.
        int index;
        // Signed count: 0 when the index bar itself closes on the line or its line slot is empty.
        int expected;
    };

    // Traced for the third case: from index 24, closes 16, 15 and 14 lie above 10 for a count of
    // 3, and bar 21's close of 10 stops it. In the earlier-index case, bars 22 and 21 close at 14
    // and 13 above the line and bar 20's 9 lies below it, giving 2.
    const Case cases[] = {
        {"every close from bar 19 above the line: counting stops after bar 19", {11, 12, 13, 14, 15, 16}, {}, 24, 6},
        {"closes below the line count negative", {11, 12, 13, 14, 9, 8}, {}, 24, -2},
        {"a close on the line ends a run above it", {11, 12, 10, 14, 15, 16}, {}, 24, 3},
        {"a close on the line ends a run below it", {11, 12, 10, 9, 8, 7}, {}, 24, -3},
        {"a close on the line at the index gives 0", {11, 12, 13, 14, 15, 10}, {}, 24, 0},
        {"an empty line slot ends the run", {11, 12, 13, 14, 15, 16}, {{21, E}}, 24, 3},
        {"an empty line slot at the index gives 0", {11, 12, 13, 14, 15, 16}, {{24, E}}, 24, 0},
        {"an earlier index counts back from there", {9, 9, 13, 14, 15, 16}, {}, 22, 2},
        {"an index at 18 counts nothing", {11, 12, 13, 14, 15, 16}, {}, 18, 0},
        {"an index at 19 counts only itself", {11, 12, 13, 14, 15, 16}, {}, 19, 1},
    };
    for (const Case &c : cases) {
        const SymTF series = seriesWithLine(c.closes, c.line);
        EXPECT_EQ(series.getSTLength(c.index), c.expected) << c.why;
    }
}

TEST(SymTF, RunLengthFailuresAreLoggedAndGiveZero) {
    struct Case {
        const char *why;
        int index;
        bool withTrend;
    };

    const Case cases[] = {
        {"an index past the bars", 25, true},
        {"a negative index", -1, true},
        {"no Trend among the series' indicators", 24, false},
    };
    for (const Case &c : cases) {
        // Each case starts from a valid six-close series of 25 bars, so index 25 is one past the
        // end and only the named fault is present.
        SymTF series = seriesWithLine({11, 12, 13, 14, 15, 16});
        if (!c.withTrend) {
            series.mTfIndicators.clear();
        }
        // Captures only what is logged from here on, within this iteration.
        LogCapture log;
        EXPECT_EQ(series.getSTLength(c.index), 0) << c.why;
        EXPECT_TRUE(log.contains("error getSTLength")) << c.why << ": " << log.text();
    }
}

TEST(SymTF, RunLengthOfARealTrend) {
    // Closes 10 ... 39 with the line 3.6 below them from bar 20 on, then a crash below it.
    SymTF series;
    // Thirty bars, 0 ... 29, enough for the line to have values from slot 20.
    series.mBars = barsWithCloses({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                   25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39});
    auto trend = std::make_unique<STIndicator>();
    // The indicator reads its bars from series, which must outlive it; here both last to the end
    // of the test.
    trend->setSymTF(&series);
    // The reference stays valid after the move, because moving the unique_ptr leaves the indicator
    // where it is.
    STIndicator &line = *trend;
    series.mTfIndicators.push_back(std::move(trend));
    series.updateIndicators();
    ASSERT_TRUE(hasValue(line.mValues[20]));
    EXPECT_EQ(series.getSTLength(29), 10) << "bars 20 ... 29 close above it; bar 19 has no value";

    // Appends a bar closing at 20, far below the line's 35.4 at bar 29, then gives it a time after
    // bar 29's.
    series.mBars.push_back(barsWithCloses({20}).back());
    Bar later = series.mBars.back();
    later.mDateTime = series.mBars[29].mDateTime + 100;
    series.mBars.setLast(later);
    series.updateIndicators();
    EXPECT_EQ(series.getSTLength(30), -1) << "the crash bar crossed down: the line jumps above it";
}

} // namespace
