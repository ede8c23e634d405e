/*
 * Tests the recent-trades list: the cutoff for "recent", the two tabs with a key row per trade key
 * and rows for its trades, expanding a key on tap, the empty state, and tapping a trade to switch
 * a chart window. Trades come from appData.mTrade under "symbol|tf|side" keys, and their datetimes
 * are yyyyMMddhhmmss integers. Keys whose symbol is in mFxSymsName appear on the world tab, and
 * VN30F1M appears on the VN tab. A fixed NOW keeps the cutoff deterministic.
 */
#include "../chart/chartwindowfixture.h"
#include "analysis/chartpalette.h"
#include "core/datetime.h"
#include "signals/tradeslist.h"
#include "signalsfixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

#include <vector>

namespace {

const QDateTime NOW(QDate(2024, 1, 15), QTime(9, 30, 17), Qt::UTC);

// The rows of a tab, by kind: "tradeRow" or "keyRow", in the column's order.
std::vector<QWidget *> rowsOf(TradesList &list, int tab, const char *kind) {
    // Each tab page is a QScrollArea; rows are found by object name.
    auto *area = qobject_cast<QScrollArea *>(list.mTabWidget->widget(tab));
    std::vector<QWidget *> rows;
    for (QWidget *row : area->widget()->findChildren<QWidget *>(QString::fromLatin1(kind))) {
        rows.push_back(row);
    }
    // findChildren order is not layout order, so rows are sorted top to bottom by y.
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return rows;
}

// Collects every label text in a tab in no set order; callers only use contains.
QStringList textsOf(TradesList &list, int tab) {
    auto *area = qobject_cast<QScrollArea *>(list.mTabWidget->widget(tab));
    QStringList texts;
    for (QLabel *label : area->widget()->findChildren<QLabel *>()) {
        texts << label->text();
    }
    return texts;
}

void tap(QWidget *row) {
    // Clicks at (5,5), inside the row's top-left corner.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
}

class TradesListTest : public SignalsTest {
protected:
    void SetUp() override {
        SignalsTest::SetUp();
        appData.mFxSymsName = {QStringLiteral("US30"), QStringLiteral("EUR-USD")};
        // US30 has a Jan 5 trade (+120) and an open Jan 10 trade. EUR-USD has Jan 12 14:00 (-15),
        // and VN30F1M has an open trade on Jan 11 09:30.
        appData.mTrade[QStringLiteral("US30|D1|BUY")] = {Trade{20240105000000, QStringLiteral("+120")},
                                                         Trade{20240110000000, std::nullopt}};
        appData.mTrade[QStringLiteral("EUR-USD|H1|BUY")] = {Trade{20240112140000, QStringLiteral("-15")}};
        appData.mTrade[QStringLiteral("VN30F1M|m30|BUY")] = {Trade{20240111093000, std::nullopt}};
    }
};

TEST_F(TradesListTest, CutOffIsMidnightUtcEightDaysAgoPlusTheSeconds) {
    // Jan 15 less eight days is Jan 7 at midnight, plus NOW's 17 seconds: 20240107000017. The Jan
    // 5 trade falls before it.
    EXPECT_EQ(recentCutoff(NOW), 20240107000017);
    const std::vector<TradeInfo> world = recentTrades(true, recentCutoff(NOW));
    ASSERT_EQ(world.size(), 2U) << "the trade of nine days ago is not recent";
    EXPECT_EQ(world[0].trade.datetime, 20240112140000) << "newest first";
    EXPECT_EQ(world[1].trade.datetime, 20240110000000);
    EXPECT_EQ(tradeDateText(world[0], true), QStringLiteral("2024-01-12 – 14:00 UTC"));
    // At midnight the time part is left out; the VN tab labels times "VN" instead of "UTC". An
    // open trade has an empty result text.
    EXPECT_EQ(tradeDateText(world[1], true), QStringLiteral("2024-01-10 UTC"));
    EXPECT_EQ(tradeResultText(world[0].trade), QStringLiteral("P/L -15"));
    EXPECT_EQ(tradeResultText(world[1].trade), QString());
    const std::vector<TradeInfo> vn = recentTrades(false, recentCutoff(NOW));
    ASSERT_EQ(vn.size(), 1U);
    EXPECT_EQ(tradeDateText(vn[0], false), QStringLiteral("2024-01-11 – 09:30 VN"));
}

TEST_F(TradesListTest, EachTabListsItsOwnKeysAndTheirRecentTrades) {
    TradesList list(NOW);
    const std::vector<QWidget *> worldKeys = rowsOf(list, TradesList::WORLD_TAB, "keyRow");
    ASSERT_EQ(worldKeys.size(), 2U);
    EXPECT_EQ(worldKeys[0]->property("tradeKey").toString(), QStringLiteral("EUR-USD|H1|BUY"));
    EXPECT_EQ(worldKeys[1]->property("tradeKey").toString(), QStringLiteral("US30|D1|BUY"));
    // The key's count (2) includes the trade older than the cutoff.
    EXPECT_TRUE(textsOf(list, TradesList::WORLD_TAB).contains(QStringLiteral("US30|D1|BUY (2)")));
    EXPECT_EQ(rowsOf(list, TradesList::WORLD_TAB, "tradeRow").size(), 2U) << "the recent trades only";
    const std::vector<QWidget *> vnKeys = rowsOf(list, TradesList::VN_TAB, "keyRow");
    ASSERT_EQ(vnKeys.size(), 1U);
    EXPECT_EQ(vnKeys[0]->property("tradeKey").toString(), QStringLiteral("VN30F1M|m30|BUY"));
    EXPECT_TRUE(textsOf(list, TradesList::VN_TAB).contains(text(u"msg", u"new_trades")));
}

TEST_F(TradesListTest, AKeyTappedShowsItsWholeHistoryUntilTappedAgain) {
    TradesList list(NOW);
    // Index 1 is US30, below EUR-USD.
    tap(rowsOf(list, TradesList::WORLD_TAB, "keyRow")[1]);
    std::vector<qlonglong> shown;
    for (QWidget *row : rowsOf(list, TradesList::WORLD_TAB, "tradeRow")) {
        shown.push_back(row->property("tradeDateTime").toLongLong());
    }
    EXPECT_EQ(shown, (std::vector<qlonglong>{20240112140000, 20240110000000, 20240110000000, 20240105000000}))
        << "the recent trades, then the key's trades newest first, the old one included";
    // A second tap on the same key collapses it back to the recent rows.
    tap(rowsOf(list, TradesList::WORLD_TAB, "keyRow")[1]);
    EXPECT_EQ(rowsOf(list, TradesList::WORLD_TAB, "tradeRow").size(), 2U) << "collapsed";
    EXPECT_EQ(rowsOf(list, TradesList::VN_TAB, "tradeRow").size(), 1U) << "the other tab kept its state";
}

TEST_F(TradesListTest, WithoutSignalsATabShowsOnlyTheLinkAndTheNotice) {
    appData.mTrade.clear();
    TradesList list(NOW);
    for (int tab : {TradesList::WORLD_TAB, TradesList::VN_TAB}) {
        EXPECT_TRUE(rowsOf(list, tab, "keyRow").empty());
        EXPECT_TRUE(rowsOf(list, tab, "tradeRow").empty());
        EXPECT_TRUE(textsOf(list, tab).contains(text(u"msg", u"no_gensigs")));
    }
}

// A window on one world symbol; a trade of the other is tapped.
class TradeTapTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        clearSignalState();
        appData.mFxSymsName = {WORLD, WORLD2};
        // Window on WORLD; a trade on WORLD2 is tapped.
        appData.mSymsName = {WORLD, WORLD2}; // the painter paints known symbols only
    }

    void TearDown() override {
        clearSignalState();
        appData.mSymsName.clear();
        ChartWindowTest::TearDown();
    }
};

int buyMarkPixels(const QImage &image) {
    // Counts only pixels exactly equal to the buy-mark colour.
    const QRgb mark = chartPalette().mBuyMark;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == mark ? 1 : 0;
        }
    }
    return count;
}

TEST_F(TradeTapTest, ATappedTradeSwitchesTheFrontWindowAndMarksTheSignal) {
    ChartWindow &window = open(WORLD);
    // Noon of the day before the first minute the window shows.
    const int64_t first = window.symbol()->mT1Bars.front().mDateTime;
    const QDate before =
        QDate(static_cast<int>(dt::year(first)), static_cast<int>(dt::month(first)), static_cast<int>(dt::day(first)))
            .addDays(-1);
    // Date times 1000000 plus 120000 gives yyyyMMdd120000, noon of that day.
    const int64_t signal = before.toString(QStringLiteral("yyyyMMdd")).toLongLong() * 1000000 + 120000;
    appData.mTrade[WORLD2 + QStringLiteral("|m15|BUY")] = {Trade{signal, std::nullopt}};
    TradesList list(QDateTime::currentDateTimeUtc());
    list.show();
    tap(rowsOf(list, TradesList::WORLD_TAB, "tradeRow").at(0));
    // Waits up to 20 s for the list to hide itself.
    ASSERT_TRUE(QTest::qWaitFor([&list] { return !list.isVisible(); }, 20000)) << "closes when the chart is ready";
    Symbol &symbol = *window.symbol();
    EXPECT_EQ(symbol.mName, WORLD2);
    EXPECT_EQ(window.setting.tf, QStringLiteral("m15"));
    ASSERT_EQ(symbol.mTF, 15);

    // Grabbing forces a paint, which consumes mSigToShow.
    const QImage marked = window.body()->grab().toImage();
    EXPECT_FALSE(symbol.mSigToShow.has_value()) << "the paint took the signal";
    const std::vector<Bar> &bars = symbol.mTnBars;
    const auto at =
        std::find_if(bars.begin(), bars.end(), [signal](const Bar &bar) { return bar.mDateTime >= signal; });
    ASSERT_NE(at, bars.end());
    // The view starts six bars before the first bar at or after the signal.
    EXPECT_EQ(symbol.mDrawBarIdx, (at - bars.begin()) - 6) << "the signal's bar near the left edge";
    EXPECT_FALSE(symbol.mLive);
    appData.mTrade.clear();
    // Clearing the trades and repainting gives the baseline without the mark.
    const QImage unmarked = window.body()->grab().toImage();
    EXPECT_GT(buyMarkPixels(marked), buyMarkPixels(unmarked) + 20) << "a buy mark under the signal's bar";
}

} // namespace
