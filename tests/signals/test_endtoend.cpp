/*
 * Runs the signals path against a real test server, from sign-in through delayed stores to a
 * restart that reads only the stored files and then builds the trade and analytics screens.
 * SignalsEndToEnd clears the signal state and the topic configuration around each test and
 * installs the signal hooks, so every sign-in fetches its configuration afresh. A second test
 * feeds pullAnaSiggen a good token, a refused token and an unreachable server, and checks the
 * failure count it returns, the sign-out and the toast.
 */
#include "../net/sessionfixture.h"
#include "analysis/chartpalette.h"
#include "core/appfiles.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "net/appconfrequest.h"
#include "net/protectedfile.h"
#include "net/session.h"
#include "net/sessionhooks.h"
#include "signals/analytics.h"
#include "signals/analyticsline.h"
#include "signals/analyticslist.h"
#include "signals/anasiggenpull.h"
#include "signals/signalhooks.h"
#include "signals/sitedashboard.h"
#include "signals/tradeslist.h"
#include "signalsfixture.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTabWidget>

namespace {

class SignalsEndToEnd : public SessionFixture {
protected:
    // The language is set so that compared texts come from the English translations.
    void SetUp() override {
        SessionFixture::SetUp();
        clearSignalState();
        // A fresh start: no configuration known from an earlier test, so the sign-in fetches one.
        appData.mTopicConfig.clear();
        appData.mYmdAppv2Conf.reset();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        installSignalHooks();
    }

    void TearDown() override {
        // Writes whatever is still waiting before the session is torn down, so no delayed write is
        // left over after the test.
        flushDelayedStores();
        SessionFixture::TearDown();
        symbolServices().addAna = nullptr;
        setStoredSignalSink({});
        clearSignalState();
        appData.mTopicConfig.clear();
    }

    // What a start reads before it signs in: the stored configuration replays the signals, the
    // settings read the analytics and the dashboard.
    static void startFromFiles() {
        // Blocks until the coroutine is done, so the replayed signals are in appData before the
        // analytics are read.
        QCoro::waitFor(loadAppConf());
        appData.mAnalytics = readStoredAnalytics();
        QFile market(QDir(appData.mAppDocDir).filePath(MARKET_INFO_FILE));
        if (market.open(QIODevice::ReadOnly)) {
            // Without the file, mDashboard is left as it is; the test later asserts it is set.
            appData.mDashboard = sessionHooks().makeDashboard(QString::fromUtf8(market.readAll()));
        }
    }
};

// Counts the widgets anywhere under the screen whose object name is kind.
int listedRows(QWidget &screen, const char *kind) {
    return static_cast<int>(screen.findChildren<QWidget *>(QString::fromLatin1(kind)).size());
}

TEST_F(SignalsEndToEnd, SignalsAndAnalyticsArriveAreStoredAndShownAgainAfterARestart) {
    // Enough market days for daily signals and a few weeks of analytics.
    startServer({QStringLiteral("--days"), QStringLiteral("45")});
    Symbol &index = *chartWith(QStringLiteral("VN30F1M")).mSymbol;
    ASSERT_TRUE(QCoro::waitFor(authenTo(host(), {}, QStringLiteral("E"))));
    // Waits for all three: the connection, a dashboard and at least one signal line.
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && appData.mDashboard && !appData.mGenSigs.isEmpty(); }));

    // The built-in codes, a code of the server's configuration and the five-field world form.
    EXPECT_TRUE(appData.mTrade.contains(QStringLiteral("VN30F1M|D1|BUY")));
    EXPECT_TRUE(appData.mTrade.contains(QStringLiteral("FPT|D1|BUY")));
    EXPECT_TRUE(appData.mTrade.contains(QStringLiteral("EUR-USD|H1|BUY")));
    EXPECT_GT(appData.mAnalytics.size(), 20);
    EXPECT_GT(appData.mDashboard->mYmd, 20240101);
    EXPECT_FALSE(appData.mDashboard->mLists.empty());
    // The pull and the stream both sent everything: the stream's copies were dropped as known.
    EXPECT_EQ(appData.mGenSigs.removeDuplicates(), 0);
    std::set<int> dsDays;
    for (const QString &line : appData.mAnalytics) {
        const AnalyticsLine parsed = parseAnalyticsLine(line);
        // Only lines flagged ds and carrying a day count; the set must match the index symbol's
        // mDsDays exactly.
        if (parsed.ds && parsed.day) {
            dsDays.insert(*parsed.day);
        }
    }
    EXPECT_EQ(index.mDsDays, dsDays) << "the index's ds days";

    flushDelayedStores(); // as the quit does
    EXPECT_EQ(readSecurely(GEN_SIGS_FILE), appData.mGenSigs);
    EXPECT_EQ(readSecurely(ANALYTICS_FILE), appData.mAnalytics);
    const QStringList signalLines = appData.mGenSigs;
    const QStringList analytics = appData.mAnalytics;
    const auto trades = appData.mTrade;
    const int dashboardDay = appData.mDashboard->mYmd;

    // Stopping the server and dropping the token leaves the files as the only source of what
    // follows.
    logOut();
    mServer.stop();
    appData.mToken.clear();
    clearSignalState();
    appData.mTopicConfig.clear();
    startFromFiles();
    EXPECT_EQ(appData.mGenSigs, signalLines);
    EXPECT_EQ(appData.mAnalytics, analytics);
    ASSERT_EQ(appData.mTrade.size(), trades.size());
    for (const auto &[key, list] : trades) {
        // Only the number of trades per key is compared here.
        EXPECT_EQ(appData.mTrade[key].size(), list.size()) << key.toStdString();
    }
    ASSERT_TRUE(appData.mDashboard);
    EXPECT_EQ(appData.mDashboard->mYmd, dashboardDay);

    TradesList tradesList;
    EXPECT_GT(listedRows(tradesList, "keyRow"), 5) << "every key on its tab";
    AnalyticsList analyticsList;
    EXPECT_EQ(listedRows(analyticsList, "analyticsEntry"),
              std::min<int>(AnalyticsList::FIRST_SHOWN, static_cast<int>(analytics.size())));
}

// One pull: an empty mToken means the demo account's token, mReachable false points at a port with
// no server, mFailures is what pullAnaSiggen must return, and mSignedOut whether the token must be
// cleared.
struct PullCase {
    const char *mToken;
    bool mReachable;
    int mFailures;
    bool mSignedOut;
    const char *mWhy;
};

TEST_F(SignalsEndToEnd, APullCountsItsFailuresAndARefusedTokenSignsOut) {
    startServer();
    const QString demoToken = QString::fromLatin1(signIn(mServer.port()));
    ASSERT_FALSE(demoToken.isEmpty());
    const std::vector<PullCase> cases{
        {"", true, 0, false, "the demo account's token"},
        {"not-a-token", true, 1, true, "a refused token ends the pull before the signals"},
        {"", false, 2, false, "no server: both requests fail"},
    };
    for (const PullCase &c : cases) {
        clearSignalState();
        mPresenter->mToasts.clear();
        // Taken before the pull, so a refused token can be shown to have sent no signal request.
        const int signalRequests = serverLogged(QStringLiteral("/getsiggen"));
        appData.mToken = c.mToken[0] == 0 ? demoToken : QString::fromLatin1(c.mToken);
        // Port 1 on the local host is used as an address with nothing listening.
        appData.mServer = c.mReachable ? host() : QStringLiteral("127.0.0.1:1");
        EXPECT_EQ(QCoro::waitFor(pullAnaSiggen()), c.mFailures) << c.mWhy;
        EXPECT_EQ(appData.mToken.isEmpty(), c.mSignedOut) << c.mWhy;
        // A sign-out is announced by the authen_required toast; no other case may show it.
        EXPECT_EQ(mPresenter->mToasts.contains(text(u"msg", u"authen_required")), c.mSignedOut) << c.mWhy;
        if (c.mSignedOut) {
            EXPECT_EQ(serverLogged(QStringLiteral("/getsiggen")), signalRequests) << c.mWhy;
        }
        if (c.mFailures == 0) {
            EXPECT_FALSE(appData.mGenSigs.isEmpty()) << c.mWhy;
            EXPECT_FALSE(appData.mAnalytics.isEmpty()) << c.mWhy;
        }
    }
}

} // namespace
