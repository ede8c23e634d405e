// Where the time grid lines go and what is written under them.

#include "chart/timegrid.h"

#include <gtest/gtest.h>

namespace {

// Two bars: the previous one and the one tested (a = 1).
std::vector<Bar> pair(int64_t previous, int64_t current) {
    const auto bar = [](int64_t dateTime) { return Bar(dateTime / 1000000, dateTime % 1000000, 10, 11, 9, 10, 100); };
    return {bar(previous), bar(current)};
}

constexpr bool FX = true;
constexpr bool VN = false;

TEST(TimeGrid, ToDrawTimeGrid) {
    struct Case {
        int64_t previous;
        int64_t current;
        int tf;
        bool fx;
        int expected;
        const char *why;
    };

    const Case cases[] = {
        {20210802111400, 20210802111500, 1, VN, 1, "m1: a quarter hour"},
        {20210802111500, 20210802111600, 1, VN, 0, "m1: not a quarter hour"},
        {20210802112900, 20210802113000, 1, VN, 0, "lunch break from 11:30 on: no line"},
        {20210802124400, 20210802124500, 1, VN, 0, "still the lunch break at 12:45"},
        {20210802125900, 20210802130000, 1, VN, 1, "13:00 opens the afternoon"},
        {20210802112900, 20210802113000, 1, FX, 1, "a world symbol has no lunch break"},
        {20210802142900, 20210802143000, 1, VN, 0, "from 14:30 on: no line"},
        {20210802144400, 20210802144500, 1, VN, 0, "the closing auction: no line"},
        {20210802142900, 20210802143000, 1, FX, 1, "a world symbol trades on"},
        {20211231140000, 20220103090000, 1, VN, 4, "a new year"},
        {20210730140000, 20210802090000, 1, VN, 3, "a new month"},
        {20210802140000, 20210803090000, 1, VN, 2, "a new day"},
        {20210802140000, 20210803113000, 1, VN, 0, "a new day inside the lunch break still gets no line"},
        {20210802095700, 20210802100000, 3, VN, 1, "m3: the full hour"},
        {20210802102700, 20210802103000, 3, VN, 0, "m3: the half hour is not"},
        {20210802085500, 20210802090000, 5, VN, 1, "m5: 09:00, hour divisible by 3"},
        {20210802095500, 20210802100000, 5, VN, 0, "m5: 10:00 is not"},
        {20210802102500, 20210802103000, 5, VN, 1, "m5: 10:30 for hours of remainder 1"},
        {20210802092500, 20210802093000, 5, VN, 0, "m5: 09:30 is not"},
        {20210802115500, 20210802120000, 5, FX, 1, "m5: 12:00"},
        {20210802085000, 20210802090000, 10, VN, 1, "m10: the session opens"},
        {20210802085000, 20210802090500, 15, VN, 1, "m15: 09:05 rounds down to 09:00"},
        {20210802085000, 20210802090500, 10, FX, 0, "m10: a world symbol has no session opening"},
        {20210802114500, 20210802120000, 15, FX, 1, "m15: hour divisible by 3"},
        {20210802094500, 20210802100000, 15, VN, 0, "m15: 10:00 is not"},
        {20210803083000, 20210803090000, 30, VN, 1, "m30: 09:00 on an odd day"},
        {20210802083000, 20210802090000, 30, VN, 0, "m30: not on an even day"},
        {20210802113000, 20210802120000, 30, FX, 1, "m30: hour divisible by 6"},
        {20210803083000, 20210803090000, 30, FX, 0, "m30: a world symbol has no session opening"},
        {20210802110000, 20210802120000, 60, FX, 1, "H1 world: hour divisible by 12"},
        {20210802120000, 20210802130000, 60, FX, 0, "H1 world: 13:00 is not"},
        {20210804080000, 20210804090000, 60, VN, 1, "H1: hour 9 on a day of remainder 1 by 3"},
        {20210805080000, 20210805090000, 60, VN, 0, "H1: not on day 5"},
        {20210804090000, 20210804100000, 60, VN, 0, "H1: 10:00 is not"},
        {20210807080000, 20210807090000, 120, VN, 1, "H2: hour 9 on day 7"},
        {20210807010000, 20210807020000, 120, FX, 0, "H2 world: only hour 0"},
        {20210813080000, 20210813090000, 240, VN, 1, "H4: 09:00 on day 13"},
        {20210812080000, 20210812090000, 240, VN, 0, "H4: not on day 12"},
        {20210805080000, 20210805120000, 240, FX, 0, "H4 world: only hour 0"},
        {20210802090000, 20210802100000, 1440, VN, 0, "D1: only a new date gives a line"},
        {20210802090000, 20210803090000, 1440, VN, 2, "D1: each new date"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(toDrawTimeGrid(1, pair(c.previous, c.current), c.tf, c.fx), c.expected) << c.why;
    }
    EXPECT_EQ(toDrawTimeGrid(0, pair(20210802111400, 20210802111500), 1, VN), 0) << "the first bar has no line";
}

TEST(TimeGrid, TimeLabels) {
    struct Case {
        int64_t previous;
        int64_t current;
        int tf;
        int grid;
        const char *label;
        const char *why;
    };

    const Case cases[] = {
        {20210802092900, 20210802093000, 1, 1, "9:30", "930 gives 9:30"},
        {20210802141400, 20210802141500, 1, 1, "14:15", "1415 gives 14:15"},
        {20210802004400, 20210802004500, 1, 1, "0:45", "45 gives 0:45"},
        {20210802000400, 20210802000500, 1, 1, "0:05", "5 keeps two minute digits"},
        {20210802140000, 20210803090000, 1, 2, "9:00 3/8", "a new day adds day/month"},
        {20211231220000, 20220101000000, 60, 4, "2022", "a new year"},
        {20210731230000, 20210801000000, 60, 3, "Aug", "day 1 at midnight: the month"},
        {20210802230000, 20210803000000, 60, 2, "3/8", "midnight of a new day"},
        {20210802090000, 20210809090000, 7200, 2, "9/8", "a weekly bar is labelled with its date"},
        {20210802090000, 20210803090000, 1440, 2, "3/8", "so is a daily bar, whatever its first trade's time"},
        {20210730090000, 20210802090000, 1440, 3, "2/8", "the first day of a month is not always day 1"},
        {20210630090000, 20210701090000, 1440, 3, "Jul", "day 1 gets the month's name"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(timeLabel(1, pair(c.previous, c.current), c.tf, c.grid), QString::fromLatin1(c.label)) << c.why;
    }
}

TEST(TimeGrid, CrosshairDateLabel) {
    EXPECT_EQ(crosshairDateLabel(20210802093000, 1), QStringLiteral("9:30 2/8/21"));
    EXPECT_EQ(crosshairDateLabel(20201105004500, 15), QStringLiteral("0:45 5/11/20"));
    EXPECT_EQ(crosshairDateLabel(20210802090000, 1440), QStringLiteral("2/8/21")) << "a daily bar: its date";
}

} // namespace
