/*
 * Tests SiteDashboard: reading a "dashboard" text into an eight-digit date and named symbol lists,
 * keeping the text as the market info file, and building a symbol's formation text. That text
 * comes from a trade signal of the dashboard's day, the analytics line of that day and the lists
 * naming the symbol. The last test reads formations through the signal hooks, as the watchlist
 * does.
 */
#include "chart/symbolformations.h"
#include "core/appfiles.h"
#include "signals/signalhooks.h"
#include "signals/sitedashboard.h"
#include "signalsfixture.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace {

using DashboardTest = SignalsTest;

// The date is 20240105; "w1up" has an empty list and "junk" has no separator.
const QString TEXT = QStringLiteral("dashboard20240105|d1up:FPT,VNM|d1down:HPG|w1up:|highvol:VNM,SSI|lowvol:MWG|"
                                    "breakout:VNM|breakdown:HPG,NVL|junk");

struct DashboardCase {
    QString mText;
    int mYmd;
    std::map<QString, QStringList> mLists;
    const char *mWhy;
};

TEST_F(DashboardTest, TextsAreReadIntoDateAndLists) {
    // "dashboard" and eight digits make 17 characters, so anything shorter has date 0 and no
    // lists. A non-digit date also gives no lists, even when a list follows. In lists any other
    // character separates names, and empty names are dropped.
    const std::vector<DashboardCase> cases{
        {QStringLiteral("dashboard2024010"), 0, {}, "shorter than 17 characters"},
        {QStringLiteral("dashboard20240105"), 20240105, {}, "a date and no lists"},
        {QStringLiteral("dashboardABCDEFGH|d1up:FPT"), 0, {}, "no date"},
        {QStringLiteral("dashboard20240105|d1up;FPT,,VNM|w1down-X"),
         20240105,
         {{QStringLiteral("d1up"), {QStringLiteral("FPT"), QStringLiteral("VNM")}},
          {QStringLiteral("w1down"), {QStringLiteral("X")}}},
         "any separator"},
    };
    for (const DashboardCase &c : cases) {
        const SiteDashboard dashboard(c.mText, false);
        EXPECT_EQ(dashboard.mYmd, c.mYmd) << c.mWhy;
        EXPECT_EQ(dashboard.mLists, c.mLists) << c.mWhy;
    }
}

TEST_F(DashboardTest, TheTextIsKeptAsMarketInfo) {
    // Unlike the other tests, this one uses the default second argument, and the file is read only
    // after flushDelayedStores, so the write may be deferred.
    const SiteDashboard dashboard(TEXT);
    flushDelayedStores();
    QFile file(QDir(mDir.path()).filePath(MARKET_INFO_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), TEXT);
    // Storing does not change what is read.
    EXPECT_EQ(SiteDashboard(TEXT, false).mLists, dashboard.mLists);
}

struct FormationCase {
    const char *mName;
    QString mExpected;
    const char *mWhy;
};

TEST_F(DashboardTest, FormationsNameTheSignalTheAnalyticsAndTheLists) {
    // Only the line dated 20240105, the dashboard's day, counts. In it, "b" and "s" name the buy
    // and sell lists.
    appData.mAnalytics = {QStringLiteral("20240104|b;MWG"), QStringLiteral("20240105|b;FPT;SSI|s;HPG;SSI|ts;500")};
    appData.mTrade[QStringLiteral("VNM|D1|BUY")] = {Trade{20240105000000, std::nullopt}};
    appData.mTrade[QStringLiteral("MWG|D1|BUY")] = {Trade{20240104000000, std::nullopt}};
    // MWG's trade and analytics line are both dated 20240104, so its text keeps only the "lowvol"
    // list it is on. SSI is on both analytics lists of the 20240105 line, so the buy and sell
    // texts are joined with no separator before " | highvol".
    const SiteDashboard dashboard(TEXT, false);
    const QString buy = text(u"msg", u"buy_list_detail");
    const QString sell = text(u"msg", u"sell_list_detail");
    const std::vector<FormationCase> cases{
        {"VNM",
         QStringLiteral("BUY | ") + text(u"msg", u"d1up") + QStringLiteral(" | ") + text(u"msg", u"highvol") +
             QStringLiteral(" | ") + text(u"msg", u"breakout"),
         "a buy signal of the day, then the lists in key order"},
        {"SSI", buy + sell + QStringLiteral(" | ") + text(u"msg", u"highvol"), "both analytics lists, no blank"},
        {"MWG", text(u"msg", u"lowvol"), "a signal of another day and an older analytics line count for nothing"},
        {"NVL", text(u"msg", u"breakdown"), "a list only"},
        {"XYZ", QString(), "nowhere"},
    };
    for (const FormationCase &c : cases) {
        EXPECT_EQ(dashboard.getSymbolFormations(QString::fromLatin1(c.mName)), c.mExpected) << c.mWhy;
    }
}

// The watchlist reads the formations through the signal hooks: no value before a dashboard has
// arrived, the dashboard's text (empty when it found nothing) after.
TEST_F(DashboardTest, TheWatchlistReadsTheFormationsOfTheDashboardInUse) {
    installDashboardReader();
    appData.mDashboard.reset();
    // No dashboard gives nullopt, while a dashboard that names nothing gives an empty string.
    EXPECT_EQ(symbolFormations(QStringLiteral("NVL")), std::nullopt);
    appData.mDashboard = std::make_shared<SiteDashboard>(TEXT, false);
    EXPECT_EQ(symbolFormations(QStringLiteral("NVL")), text(u"msg", u"breakdown"));
    EXPECT_EQ(symbolFormations(QStringLiteral("XYZ")), QString());
    appData.mDashboard.reset();
    // Resets the reader so later tests do not read this test's dashboard.
    installFormationsReader({});
}

} // namespace
