/*
 * Tests the Bar value type and the small helpers beside it. The tests cover a fresh bar's
 * defaults, the isValid filter, folding with addBar, week starts, doji detection, the compareWith
 * and toString texts, timeframe codes from getTF, and the isFx lookup. Most tests start from
 * soundBar and change one thing per table row, so each row shows which rule accepts or rejects a
 * bar.
 */
#include "core/appdata.h"
#include "core/bar.h"
#include "core/timeframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A sound bar of 2021-07-30 14:45:00 that each row below changes in one place.
Bar soundBar() {
    // Low 9 is at or below the open 10 and the close 11, and the high 12 is under 5 × 9 = 45.
    return {20210730, 144500, 10.0, 12.0, 9.0, 11.0, 1000};
}

struct ValidityCase {
    const char *why;
    // Captureless lambdas convert to plain function pointers, which lets the case table be static.
    void (*change)(Bar &);
    bool valid;
};

TEST(Bar, FreshBarHasTheDocumentedDefaults) {
    const Bar bar;
    EXPECT_EQ(bar.mDateTime, 0);
    EXPECT_EQ(bar.mOpen, 0.0);
    EXPECT_EQ(bar.mHigh, 0.0);
    // With the low at the largest double, std::min against any real price gives that price.
    EXPECT_EQ(bar.mLow, std::numeric_limits<double>::max());
    EXPECT_EQ(bar.mClose, 0.0);
    EXPECT_EQ(bar.mVol, 0);
    EXPECT_EQ(soundBar().mDateTime, 20210730144500);
}

TEST(Bar, ValidityFilter) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows show that both date bounds are exclusive. The high must stay strictly below 5 × low
    // (45 fails, 44.99 passes) and below 1e7. The open and close may rise above the high but not
    // fall below the low.
    static const ValidityCase cases[] = {
        {"sound bar", [](Bar &) {}, true},
        {"volume 0", [](Bar &b) { b.mVol = 0; }, false},
        {"negative volume", [](Bar &b) { b.mVol = -5; }, false},
        {"low 0",
         [](Bar &b) {
             b.mLow = 0;
             b.mOpen = 1;
         },
         false},
        {"dated exactly at the lower bound", [](Bar &b) { b.mDateTime = 20060101101010; }, false},
        {"one second after the lower bound", [](Bar &b) { b.mDateTime = 20060101101011; }, true},
        {"dated exactly at the upper bound", [](Bar &b) { b.mDateTime = 30060101101010; }, false},
        {"high exactly 5 x low", [](Bar &b) { b.mHigh = 45.0; }, false},
        {"high just under 5 x low", [](Bar &b) { b.mHigh = 44.99; }, true},
        {"open above high is still valid", [](Bar &b) { b.mOpen = 13.0; }, true},
        {"close above high is still valid", [](Bar &b) { b.mClose = 13.0; }, true},
        {"low above open", [](Bar &b) { b.mOpen = 8.5; }, false},
        {"low above close", [](Bar &b) { b.mClose = 8.5; }, false},
        {"low above high", [](Bar &b) { b.mHigh = 8.5; }, false},
        {"high at 1e7",
         [](Bar &b) {
             b.mHigh = 1e7;
             b.mLow = b.mOpen = b.mClose = 9e6;
         },
         false},
        {"high just under 1e7",
         [](Bar &b) {
             b.mHigh = 9999999;
             b.mLow = b.mOpen = b.mClose = 9e6;
         },
         true},
    };
    for (const ValidityCase &c : cases) {
        Bar bar = soundBar();
        c.change(bar);
        EXPECT_EQ(bar.isValid(), c.valid) << c.why;
    }
    // Member pointers let one loop put NaN into each price in turn. The filter must reject it even
    // though every comparison with NaN is false.
    for (double Bar::*price : {&Bar::mOpen, &Bar::mHigh, &Bar::mLow, &Bar::mClose}) {
        Bar bar = soundBar();
        bar.*price = nan;
        EXPECT_FALSE(bar.isValid()) << "a NaN price must fail the filter";
    }
}

TEST(Bar, AddBarFoldsOnlyLaterMinutes) {
    Bar aggregate = soundBar();
    // This bar is in the same minute 14:45 and differs only in its seconds (59), so addBar drops
    // it.
    Bar sameMinute(20210730, 144559, 1.0, 100.0, 0.5, 2.0, 7);
    aggregate.addBar(sameMinute);
    EXPECT_TRUE(aggregate.compareWith(soundBar()).isEmpty()) << "a bar of the same minute must change nothing";

    aggregate.addBar(Bar(20210730, 144300, 1.0, 100.0, 0.5, 2.0, 7));
    EXPECT_TRUE(aggregate.compareWith(soundBar()).isEmpty()) << "an earlier bar must change nothing";

    // For a later minute, the time and open stay. The high rises to 13, and the low stays 9
    // because 9.5 is higher. The close becomes 12.5 and the volume 1000 + 500.
    const Bar later(20210730, 144600, 50.0, 13.0, 9.5, 12.5, 500);
    aggregate.addBar(later);
    EXPECT_EQ(aggregate.mDateTime, 20210730144500);
    EXPECT_EQ(aggregate.mOpen, 10.0);
    EXPECT_EQ(aggregate.mHigh, 13.0);
    EXPECT_EQ(aggregate.mLow, 9.0);
    EXPECT_EQ(aggregate.mClose, 12.5);
    EXPECT_EQ(aggregate.mVol, 1500);
    EXPECT_EQ(later.mVol, 500) << "the folded bar itself stays unchanged";
}

TEST(Bar, StartOfWeek) {
    struct Case {
        int64_t date;
        int64_t previous;
        bool starts;
        const char *why;
    };

    // Going by these rows, Sunday opens a week, so Monday after Sunday does not. Monday after
    // Friday skips the weekend and does. A previous date of 0 or below always counts as a start.
    static const Case cases[] = {
        {20210802, 20210730, true, "Monday after Friday"},        {20210803, 20210802, false, "Tuesday after Monday"},
        {20210801, 20210731, true, "Sunday after Saturday"},      {20210802, 20210801, false, "Monday after Sunday"},
        {20210809, 20210802, true, "Monday a week after Monday"}, {20210803, 0, true, "no previous date"},
        {20210803, -1, true, "negative previous date"},
    };
    for (const Case &c : cases) {
        const Bar bar(c.date, 90000, 10, 12, 9, 11, 1);
        EXPECT_EQ(bar.isStartOfWeek(c.previous), c.starts) << c.why;
    }
}

TEST(Bar, IsDoji) {
    // The body |10.25 − 10| = 0.25 is under 0.5 and the range 3 is over it, so this is a doji. A
    // body of exactly 0.5, or a range of only 0.5, fails.
    EXPECT_TRUE(Bar(20210730, 90000, 10.0, 12.0, 9.0, 10.25, 1).isDoji(0.5));
    EXPECT_FALSE(Bar(20210730, 90000, 10.0, 12.0, 9.0, 10.5, 1).isDoji(0.5)) << "body equal to x is not below it";
    EXPECT_FALSE(Bar(20210730, 90000, 10.0, 10.5, 10.0, 10.0, 1).isDoji(0.5)) << "range must exceed x";
}

TEST(Bar, CompareWithNamesEachDifferingField) {
    const Bar a = soundBar();
    EXPECT_EQ(a.compareWith(a), QString());
    Bar b = a;
    b.mOpen = 10.5;
    b.mVol = 7;
    // Each differing field appears in field order as its letter, then "old vs new".
    EXPECT_EQ(a.compareWith(b), QStringLiteral("O 10.0 vs 10.5 V 1000 vs 7"));
    Bar c = a;
    c.mDateTime = 20210730144600;
    c.mLow = 8.25;
    c.mClose = 12.0;
    // This expected text ends in a space while the first one does not, so the test pins the exact
    // spacing.
    EXPECT_EQ(a.compareWith(c), QStringLiteral("DT 20210730144500 vs 20210730144600 L 9.0 vs 8.25 C 11.0 vs 12.0 "));
}

TEST(Bar, ToStringUsesShortestRoundTripPrices) {
    EXPECT_EQ(soundBar().toString(), QStringLiteral("{20210730144500 10.0 12.0 9.0 11.0}"));
    // 0.1 + 0.2 needs all 17 digits to read back. Whole numbers keep ".0", and 12.34f widened to
    // double must round-trip as well.
    const Bar odd(20210730, 90000, 12.5, 0.1 + 0.2, 1e-7, 123456.789, 1);
    EXPECT_EQ(odd.toString(), QStringLiteral("{20210730090000 12.5 0.30000000000000004 1e-07 123456.789}"));
    for (double v : {0.1, 12.34, 1.0 / 3.0, 0.0001, 99999.99, static_cast<double>(12.34f)}) {
        EXPECT_EQ(doubleToString(v).toDouble(), v) << "must read back exactly";
        EXPECT_TRUE(doubleToString(v).contains(QLatin1Char('.'))) << v;
    }
}

TEST(Timeframe, CodesAndMinutes) {
    struct Case {
        const char *code;
        std::optional<int> minutes;
    };

    // Codes are exact and case-sensitive: w1, h1, M1 and a trailing space all give nullopt.
    static const Case cases[] = {
        {"m1", 1},
        {"m3", 3},
        {"m5", 5},
        {"m10", 10},
        {"m15", 15},
        {"m30", 30},
        {"H1", 60},
        {"H2", 120},
        {"H4", 240},
        {"D1", 1440},
        {"W1", 7200},
        {"w1", std::nullopt},
        {"h1", std::nullopt},
        {"", std::nullopt},
        {"M1", std::nullopt},
        {"m15 ", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(getTF(QString::fromLatin1(c.code)), c.minutes) << c.code;
    }
}

TEST(Market, IsFxTestsTheWorldSymbolList) {
    // isFx reads this global list, so the test clears it at the end. The last check shows that an
    // empty list matches nothing.
    appData.mFxSymsName = {QStringLiteral("EURUSD"), QStringLiteral("BTCUSD")};
    EXPECT_TRUE(isFx(QStringLiteral("EURUSD")));
    EXPECT_FALSE(isFx(QStringLiteral("VN30F1M")));
    EXPECT_FALSE(isFx(QStringLiteral("eurusd")));
    appData.mFxSymsName.clear();
    EXPECT_FALSE(isFx(QStringLiteral("EURUSD")));
}

} // namespace
