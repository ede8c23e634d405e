/*
 * Tests how addBar2TnBarList folds minute bars into bars of a longer timeframe, and how mergeBars
 * combines a bar list with incoming bars. Most cases come from tables. Each feeds bars in order
 * into one list and compares the start times (hhmm) of the bars produced; for merges it compares
 * the (hhmm, volume) pairs and the returned index. The isFx flag picks the rules. Under the
 * Vietnamese rules the 11:30 and 14:45 minutes close the bar before them; for world symbols every
 * minute falls in its clock slot.
 */
#include "core/aggregation.h"
#include "core/datetime.h"
#include "fakewindows.h"

#include <gtest/gtest.h>

namespace {

struct In {
    int64_t date;
    int64_t hhmm;
};

struct FoldCase {
    const char *why;
    int tf;
    bool isFx;
    std::vector<In> bars;
    std::vector<int64_t> expectedStarts; // hhmm of each aggregated bar, dated by its first bar
};

// Bars go into one shared list one at a time, as live data arrives. Each carries volume 100 and
// minuteBar's default prices.
std::vector<Bar> fold(const FoldCase &c) {
    std::vector<Bar> list;
    for (const In &in : c.bars) {
        addBar2TnBarList(minuteBar(in.hhmm, 100, in.date), c.tf, list, c.isFx);
    }
    return list;
}

TEST(Aggregation, SessionAndCalendarRules) {
    constexpr int64_t FRI = 20210730, SAT = 20210731, SUN = 20210801, MON = 20210802, TUE = 20210803;
    // Week bars use 7200 minutes, which is 5 × 1440. Timeframe 0 and 2880 each produce no bar at
    // all.
    const FoldCase cases[] = {
        {"m5 Vietnamese: 11:30 folds into 11:25", 5, false, {{MON, 1125}, {MON, 1130}}, {1125}},
        {"m5 world: 11:30 opens a bar", 5, true, {{MON, 1125}, {MON, 1130}}, {1125, 1130}},
        {"m15 Vietnamese: 14:45 ends in the 14:30 bar", 15, false, {{MON, 1430}, {MON, 1445}}, {1430}},
        {"m15 world: 14:45 opens a bar", 15, true, {{MON, 1430}, {MON, 1445}}, {1430, 1445}},
        {"m30 Vietnamese: 14:45 folds although its slot is 14:30", 30, false, {{MON, 1400}, {MON, 1445}}, {1400}},
        {"m30 world: 14:45 opens the 14:30 slot", 30, true, {{MON, 1400}, {MON, 1445}}, {1400, 1445}},
        {"m5 slots", 5, false, {{MON, 900}, {MON, 904}, {MON, 905}, {MON, 911}}, {900, 905, 911}},
        {"m3 new day opens a bar", 3, false, {{MON, 1444}, {TUE, 900}}, {1444, 900}},
        {"H4: 09:15 and 11:00 share slot 8, 13:00 opens slot 12",
         240,
         false,
         {{MON, 915}, {MON, 1100}, {MON, 1300}},
         {915, 1300}},
        {"H1 hours", 60, true, {{MON, 915}, {MON, 959}, {MON, 1000}}, {915, 1000}},
        {"D1: Monday joins the Sunday session", 1440, true, {{SUN, 2200}, {MON, 100}}, {2200}},
        {"D1: Tuesday after Monday opens a bar", 1440, true, {{MON, 900}, {MON, 1400}, {TUE, 900}}, {900, 900}},
        {"W1: Monday after Friday starts a week", 7200, true, {{FRI, 900}, {MON, 900}}, {900, 900}},
        {"W1: Saturday after Friday does not", 7200, true, {{FRI, 900}, {SAT, 900}}, {900}},
        {"an older bar is ignored", 5, true, {{MON, 910}, {MON, 900}}, {910}},
        {"timeframe 0 ignores everything", 0, true, {{MON, 900}}, {}},
        {"an unknown daily multiple ignores everything", 2880, true, {{MON, 900}}, {}},
    };
    for (const FoldCase &c : cases) {
        std::vector<int64_t> starts;
        for (const Bar &bar : fold(c)) {
            // A bar carries the time of its first folded minute, so the H4 bar reports 915, not
            // the start of its 08:00 slot.
            starts.push_back(dt::hhmm(bar.mDateTime));
        }
        EXPECT_EQ(starts, c.expectedStarts) << c.why;
    }
}

// The closing auction (14:45) never opens a bar of its own below 60 minutes, whatever slot its
// minute falls in (14:40 at m10, 14:30 at m30); the last bar takes its close and volume.
TEST(Aggregation, TheClosingAuctionEndsTheLastBarAtEveryMinuteTimeframe) {
    constexpr int64_t MON = 20210802;

    struct Case {
        int tf;
        std::vector<int64_t> starts; // hhmm of each bar after 14:20, 14:29 and 14:45
    };

    // At m3 and m5, 14:20 and 14:29 fall in different slots (14:18 and 14:27 at m3), so two bars
    // come out. From m10 up they share one slot, so the auction ends a single bar.
    const Case cases[] = {{3, {1420, 1429}}, {5, {1420, 1429}}, {10, {1420}}, {15, {1420}}, {30, {1420}}};
    const Bar auction(MON, 144500, 20.0, 25.0, 19.0, 24.0, 700);
    for (const Case &c : cases) {
        std::vector<Bar> list;
        for (const Bar &bar : {minuteBar(1420, 100, MON), minuteBar(1429, 100, MON), auction}) {
            addBar2TnBarList(bar, c.tf, list, false);
        }
        std::vector<int64_t> starts;
        for (const Bar &bar : list) {
            starts.push_back(dt::hhmm(bar.mDateTime));
        }
        EXPECT_EQ(starts, c.starts) << "m" << c.tf;
        ASSERT_FALSE(list.empty()) << "m" << c.tf;
        EXPECT_EQ(list.back().mClose, 24.0) << "m" << c.tf;
        EXPECT_EQ(list.back().mHigh, 25.0) << "m" << c.tf;
        // A single bar holds 200 from both minutes, while with two bars the last holds only the
        // 100 of 14:29. The auction adds its 700 to either.
        EXPECT_EQ(list.back().mVol, (c.starts.size() == 1 ? 200 : 100) + 700) << "m" << c.tf;
    }
    std::vector<Bar> world;
    for (const Bar &bar : {minuteBar(1420, 100, MON), minuteBar(1429, 100, MON), auction}) {
        addBar2TnBarList(bar, 10, world, true);
    }
    // At m10 a world symbol's 14:45 has its own 14:40 slot, so it opens a new bar.
    EXPECT_EQ(world.size(), 2U) << "a world symbol's 14:45 opens the 14:40 bar";
}

TEST(Aggregation, FoldedBarCombinesItsMinutesAndLeavesThemAlone) {
    std::vector<Bar> list;
    const Bar first(20210802, 90000, 10.0, 11.0, 9.5, 10.5, 100);
    const Bar second(20210802, 90100, 10.5, 12.0, 10.0, 11.5, 50);
    // The same prices at 09:02 but with volume 0, which fails isValid, so the bar must not be
    // folded.
    Bar invalid = second;
    invalid.mDateTime = 20210802090200;
    invalid.mVol = 0;
    for (const Bar &bar : {first, second, invalid}) {
        addBar2TnBarList(bar, 5, list, false);
    }
    ASSERT_EQ(list.size(), 1U);
    // The open comes from the first minute, the high and close from the second, and the low is the
    // lower of the two.
    EXPECT_EQ(list[0].toString(), QStringLiteral("{20210802090000 10.0 12.0 9.5 11.5}"));
    EXPECT_EQ(list[0].mVol, 150) << "the invalid bar is not folded";
    EXPECT_EQ(first.mVol, 100) << "the source bar is copied, never changed";
}

struct MergeCase {
    const char *why;
    std::vector<Bar> list;
    std::vector<Bar> incoming;
    int result;
    std::vector<std::pair<int64_t, int64_t>> after; // (hhmm, volume)
};

TEST(Aggregation, MergeBars) {
    // Minute 09:02 is missing so that a merge can fill the gap.
    const std::vector<Bar> base{minuteBar(900), minuteBar(901), minuteBar(903)};
    Bar bad = minuteBar(902, 100);
    // A low of 0 makes the bar invalid, so the general merge skips it.
    bad.mLow = 0;
    // In these rows the result is the index of the first bar changed or added, and -1 when nothing
    // changes. An empty list returns 0 and stays empty.
    const MergeCase cases[] = {
        {"empty list takes nothing", {}, {minuteBar(900)}, 0, {}},
        {"live: same minute, smaller volume", base, {minuteBar(903, 50)}, -1, {{900, 100}, {901, 100}, {903, 100}}},
        {"live: same minute, larger volume", base, {minuteBar(903, 150)}, 2, {{900, 100}, {901, 100}, {903, 150}}},
        {"live: update then a new minute",
         base,
         {minuteBar(903, 150), minuteBar(904, 10)},
         3,
         {{900, 100}, {901, 100}, {903, 150}, {904, 10}}},
        {"live: an earlier minute goes the general way",
         base,
         {minuteBar(902, 7)},
         2,
         {{900, 100}, {901, 100}, {902, 7}, {903, 100}}},
        {"history older than the first bar changes nothing",
         base,
         {minuteBar(857), minuteBar(858), minuteBar(859)},
         -1,
         {{900, 100}, {901, 100}, {903, 100}}},
        {"general: fills a gap, replaces by volume, appends, skips invalid",
         base,
         {minuteBar(901, 300), bad, minuteBar(902, 5), minuteBar(905, 5)},
         1,
         {{900, 100}, {901, 300}, {902, 5}, {903, 100}, {905, 5}}},
    };
    for (const MergeCase &c : cases) {
        std::vector<Bar> list = c.list;
        EXPECT_EQ(mergeBars(list, c.incoming), c.result) << c.why;
        std::vector<std::pair<int64_t, int64_t>> after;
        for (const Bar &bar : list) {
            after.emplace_back(dt::hhmm(bar.mDateTime), bar.mVol);
        }
        EXPECT_EQ(after, c.after) << c.why;
    }
}

} // namespace
