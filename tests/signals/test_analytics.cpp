/*
 * These tests cover the analytics lines: each is a day in yyyyMMdd form followed by "|"-separated
 * fields, where "b;" and "s;" carry symbol lists, "ts;" a strength in thousandths, and "ds", "mk"
 * and "mw" are flags. addAna merges new lines into appData.mAnalytics by replacing the newest day,
 * dropping lines too short to carry a field and trimming the list at MAX_ANALYTICS, then stores it
 * through a delayed write that flushDelayedStores forces. addAnaToSymbol and addAna also turn the
 * lines into each symbol's buy, sell and ds day sets. Parsing, day text and reading back the
 * stored file are checked on their own.
 */
#include "../core/fakewindows.h"
#include "core/appfiles.h"
#include "core/symbol.h"
#include "net/protectedfile.h"
#include "signals/analytics.h"
#include "signals/analyticsline.h"
#include "signalsfixture.h"

#include <QDir>
#include <QFile>

#include <set>
#include <vector>

namespace {

using AnalyticsTest = SignalsTest;

// Days only need to grow with the index, not be real dates: dayLine(5) gives
// "20231005|b;AAA|ts;500" and dayLine(0) gives "20231000|...".
QString dayLine(int index) {
    return QStringLiteral("2023%1|b;AAA|ts;500").arg(1000 + index, 4, 10, QLatin1Char('0'));
}

// Both calls end on day 20240105, so the second call's line replaces the stored 20240105 line
// instead of being appended, and the 20240104 line stays.
TEST_F(AnalyticsTest, ANewerVersionOfTheNewestDayReplacesIt) {
    addAna({QStringLiteral("20240104|b;FPT|ts;400"), QStringLiteral("20240105|b;VNM|ts;450")});
    addAna({QStringLiteral("20240105|b;VNM;HPG|ts;470|ds")});
    EXPECT_EQ(appData.mAnalytics,
              QStringList({QStringLiteral("20240104|b;FPT|ts;400"), QStringLiteral("20240105|b;VNM;HPG|ts;470|ds")}));
    // The file is written later, so the store is flushed before it is read back and compared with
    // the list in memory.
    flushDelayedStores();
    EXPECT_EQ(readSecurely(ANALYTICS_FILE), appData.mAnalytics);
}

// A line that is only a day, even with spaces around it as in "   20240104  ", is dropped. "
// 20240105|mk " carries a field, so it is kept with its spaces.
TEST_F(AnalyticsTest, ShortLinesAreNotStoredAndLongOnesAreKeptUntrimmed) {
    addAna({QStringLiteral("20240102"), QStringLiteral("20240103|ds"), QStringLiteral("   20240104  "),
            QStringLiteral(" 20240105|mk ")});
    EXPECT_EQ(appData.mAnalytics, QStringList({QStringLiteral("20240103|ds"), QStringLiteral(" 20240105|mk ")}));
}

// The empty line has no day, so it must not count as a new version of the newest day 20240104,
// which would replace it.
TEST_F(AnalyticsTest, AFirstLineWithoutDayDoesNotDropTheNewestLine) {
    addAna({QStringLiteral("20240104|b;FPT|ts;400")});
    addAna({QStringLiteral(""), QStringLiteral("20240105|b;VNM|ts;450")});
    EXPECT_EQ(appData.mAnalytics.size(), 2);
}

// With MAX_ANALYTICS + 1 lines, indices 0 to MAX_ANALYTICS, keeping the newest KEPT_ANALYTICS
// leaves indices MAX_ANALYTICS + 1 - KEPT_ANALYTICS through MAX_ANALYTICS. That is what the first
// and last checks expect.
TEST_F(AnalyticsTest, The801stLineTrimsTheListTo600) {
    QStringList lines;
    for (int i = 0; i < MAX_ANALYTICS; ++i) {
        lines << dayLine(i);
    }
    addAna(lines);
    ASSERT_EQ(appData.mAnalytics.size(), MAX_ANALYTICS);
    addAna({dayLine(MAX_ANALYTICS)});
    ASSERT_EQ(appData.mAnalytics.size(), KEPT_ANALYTICS);
    EXPECT_EQ(appData.mAnalytics.first(), dayLine(MAX_ANALYTICS + 1 - KEPT_ANALYTICS));
    EXPECT_EQ(appData.mAnalytics.last(), dayLine(MAX_ANALYTICS));
}

struct DaySetCase {
    const char *mSymbol;
    const char *mLine;
    std::set<int> mBuy;
    std::set<int> mSell;
    std::set<int> mDs;
    const char *mWhy;
};

// Each case uses a fresh Symbol, so no day from an earlier case leaks in. The cases show that a ds
// day goes only to an index symbol, that the buy list wins over ds, that names match inside a
// field such as ABC in XABC, and that a later b field overrides an earlier one.
TEST_F(AnalyticsTest, DaySetsFollowTheListsAndTheIndexCondition) {
    const std::vector<DaySetCase> cases{
        {"VN30F1M", "20240105|ds|s;VN30F1M", {}, {}, {20240105}, "an index on a ds day is not a sell day"},
        {"VN30F1M", "20240105|b;VN30F1M|ds", {20240105}, {}, {}, "the buy list comes first"},
        {"VNIndex", "20240105|ds", {}, {}, {20240105}, "the index itself"},
        {"FPT", "20240105|ds|s;FPT", {}, {20240105}, {}, "a stock is no index"},
        {"ABC", "20240105|b;XABC;DEF", {20240105}, {}, {}, "names are found inside the field"},
        {"HPG", "20240105|b;FPT|s;VNM", {}, {}, {}, "on no list"},
        {"FPT", "2024010x|b;FPT", {}, {}, {}, "a first field that is no day"},
        {"FPT", "20240105|b;VNM|b;FPT", {20240105}, {}, {}, "the last buy field counts"},
        {"VN30", "20240105|mk|s;VN30", {}, {20240105}, {}, "mk marks no ds day"},
    };
    for (const DaySetCase &c : cases) {
        Symbol symbol(QString::fromLatin1(c.mSymbol));
        addAnaToSymbol(symbol, {QString::fromLatin1(c.mLine)});
        EXPECT_EQ(symbol.mBuyListDays, c.mBuy) << c.mWhy;
        EXPECT_EQ(symbol.mSellListDays, c.mSell) << c.mWhy;
        EXPECT_EQ(symbol.mDsDays, c.mDs) << c.mWhy;
    }
}

// Each fake window holds a symbol in use, and one addAna call must update the day sets of every
// one of them without a per-symbol call.
TEST_F(AnalyticsTest, NewLinesReachEverySymbolInUse) {
    FakeRegistry registry;
    FakeWindow &fpt = registry.add(QStringLiteral("FPT"));
    FakeWindow &index = registry.add(QStringLiteral("VNIndex"));
    addAna({QStringLiteral("20240104|b;FPT|s;HPG"), QStringLiteral("20240105|s;FPT|ds")});
    EXPECT_EQ(fpt.symbol()->mBuyListDays, std::set<int>{20240104});
    EXPECT_EQ(fpt.symbol()->mSellListDays, std::set<int>{20240105});
    EXPECT_EQ(index.symbol()->mDsDays, std::set<int>{20240105});
}

// The first ts field wins, so 731 gives 0.731. The empty name between ";;" is skipped and the
// unknown field "x" is ignored. A day that is not a number, or a strength of "abc" or "nan",
// leaves the optional empty.
TEST_F(AnalyticsTest, LinesAreReadIntoTheirParts) {
    const AnalyticsLine line = parseAnalyticsLine(QStringLiteral("20240105|ts;731|b;FPT;;VNM|mw|s;HPG|ts;100|x"));
    EXPECT_EQ(line.day, 20240105);
    EXPECT_EQ(line.buyList(), QStringList({QStringLiteral("FPT"), QStringLiteral("VNM")}));
    EXPECT_EQ(line.sellList(), QStringList{QStringLiteral("HPG")});
    EXPECT_DOUBLE_EQ(line.strength.value_or(-1), 0.731) << "the first ts field";
    EXPECT_TRUE(line.mw);
    EXPECT_FALSE(line.ds || line.mk);
    const AnalyticsLine bad = parseAnalyticsLine(QStringLiteral("day|ts;abc|ts;nan"));
    EXPECT_FALSE(bad.day.has_value());
    EXPECT_FALSE(bad.strength.has_value());
    EXPECT_EQ(analyticsDayText(QStringLiteral("20240105")), QStringLiteral("2024/01/05"));
}

// The first read checks the round trip. The file is then overwritten with 32 bytes that were never
// stored this way, and reading it must give an empty list rather than fail.
TEST_F(AnalyticsTest, AStoredFileThatDoesNotDecryptReadsAsNoLines) {
    addAna({QStringLiteral("20240105|b;VNM|ts;450")});
    flushDelayedStores();
    EXPECT_EQ(readStoredAnalytics(), appData.mAnalytics);
    QFile file(QDir(mDir.path()).filePath(ANALYTICS_FILE));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(32, '\x11'));
    file.close();
    EXPECT_TRUE(readStoredAnalytics().isEmpty());
}

} // namespace
