/*
 * Checks the helpers that split a yyyymmddhhmmss integer into parts, count days between yyyymmdd
 * dates, find weekdays and turn dates into QDateTime or text. Each table case states its expected
 * value directly, and text conversions of bad input are checked for the empty result and the
 * logged message.
 */
#include "../logcapture.h"
#include "core/datetime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, DerivedParts) {
    const int64_t v = 20210730144527;
    EXPECT_EQ(dt::date(v), 20210730);
    EXPECT_EQ(dt::time(v), 144527);
    EXPECT_EQ(dt::hhmm(v), 1445);
    EXPECT_EQ(dt::hour(v), 14);
    EXPECT_EQ(dt::minute(v), 45);
    EXPECT_EQ(dt::year(v), 2021);
    EXPECT_EQ(dt::month(v), 7);
    EXPECT_EQ(dt::day(v), 30);
    EXPECT_EQ(dt::minuteStart(v), 20210730144500);
    // Remainders stay non-negative, so the parts still add up for a corrupt negative value.
    EXPECT_EQ(dt::date(-1) * 1000000 + dt::time(-1), -1);
    // Concretely, -1 splits into date -1 and time 999999.
    EXPECT_GE(dt::time(-1), 0);
}

TEST(DateTime, DdaysDifferences) {
    struct Case {
        int64_t later;
        int64_t earlier;
        int64_t days;
    };

    // Each row is two dates; the day difference across the end of February tells whether the year
    // has a 29th.
    static const Case cases[] = {
        {20210301, 20210228, 1}, // not a leap year
        {20200301, 20200228, 2}, // leap year
        {21000301, 21000228, 1}, // century, not a leap year
        {20000301, 20000228, 2}, // 400-year leap year
        {20220101, 20211231, 1}, {20220101, 20210101, 365}, {20210802, 20210730, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ddaysOfDate(c.later) - ddaysOfDate(c.earlier), c.days) << c.later << " - " << c.earlier;
    }
}

TEST(DateTime, DayOfWeek) {
    struct Case {
        int64_t date;
        int weekday;
    };

    // The weekday numbering starts at Sunday = 0: 20210801, a Sunday, gives 0 and Friday 20210730
    // gives 5. dayofweek2 takes the same date at 09:30:00.
    static const Case cases[] = {
        {20210730, 5}, {20210731, 6}, {20210801, 0}, {20210802, 1}, {20200229, 6}, {20000101, 6}, {20240101, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dayofweek(c.date / 10000, (c.date / 100) % 100, c.date % 100), c.weekday) << c.date;
        EXPECT_EQ(dayofweek2(c.date * 1000000 + 93000), c.weekday) << c.date;
    }
}

TEST(DateTime, IntToDateTimeIsTheEndOfThatDay) {
    EXPECT_FALSE(intToDateTime(std::nullopt).has_value());
    // The day maps to its last second, 23:59:59, in local time.
    const auto end = intToDateTime(20210705);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->date(), QDate(2021, 7, 5));
    EXPECT_EQ(end->time(), QTime(23, 59, 59));
    EXPECT_EQ(end->timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(intToDateTime(20211345).has_value()) << "no such day";
}

TEST(DateTime, DateTexts) {
    // intToDate writes no leading zeros; dateToString pads month and day and drops the fraction,
    // so 20210705.9 is still the fifth.
    EXPECT_EQ(intToDate(20210705), QStringLiteral("2021-7-5"));
    EXPECT_EQ(intToDate(20211231), QStringLiteral("2021-12-31"));
    EXPECT_EQ(dateToString(20210705.0), QStringLiteral("2021-07-05"));
    EXPECT_EQ(dateToString(20210705.9), QStringLiteral("2021-07-05"));

    // Seven or nine digits, a negative value, NaN and 1e300 each give an empty string and log the
    // message.
    for (double bad : {2021070.0, 202107051.0, -20210705.0, std::nan(""), 1e300}) {
        LogCapture log;
        EXPECT_EQ(dateToString(bad), QString()) << bad;
        EXPECT_TRUE(log.contains("invalide date")) << bad;
    }
}

} // namespace
