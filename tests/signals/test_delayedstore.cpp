/*
 * Checks that the signal, analytics and market-info stores are written once, after a delay, for a
 * burst of changes, and that flushDelayedStores writes pending changes at once. Each test captures
 * the log and counts the "is written" messages in it. Files land in the fixture's mDir folder.
 */
#include "../logcapture.h"
#include "core/appfiles.h"
#include "net/protectedfile.h"
#include "signals/analytics.h"
#include "signals/delayedstore.h"
#include "signals/gensignals.h"
#include "signals/sitedashboard.h"
#include "signalsfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <string>

namespace {

using DelayedStoreTest = SignalsTest;

// Counts matches that do not overlap, because each search resumes after the whole match: "aa" in
// "aaa" counts once.
int occurrences(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Gives a distinct eight-character day per index: day(3) is "2023" plus "1003", i.e. "20231003".
QString day(int index) {
    return QStringLiteral("2023%1").arg(1000 + index, 4, 10, QLatin1Char('0'));
}

// A burst of changes to each store is one write a few seconds later, of the state after the burst.
TEST_F(DelayedStoreTest, ABurstOfChangesIsWrittenOnceAfterTheDelay) {
    // The capture starts before the burst, so every write message the burst causes is counted.
    LogCapture log;
    QString dashboard;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(addGenSignal(QStringLiteral("SPX500|D1|BUY|%1-000000|N").arg(day(i))), 1);
        addAna({day(i) + QStringLiteral("|b;FPT|ts;500")});
        dashboard = QStringLiteral("dashboard") + day(i) + QStringLiteral("|d1up:FPT");
        // Building a dashboard from the text is what puts it up for the market-info store; the
        // file must end up holding the last text built.
        const SiteDashboard built(dashboard);
    }
    const QDir folder(mDir.path());
    for (const QLatin1String name : {GEN_SIGS_FILE, ANALYTICS_FILE, MARKET_INFO_FILE}) {
        // Right after the burst nothing exists yet, because every store waits out its delay.
        EXPECT_FALSE(folder.exists(name)) << "not written at once: " << name.data();
    }
    QElapsedTimer waited;
    waited.start();
    // The delay timers fire only while events are processed, so this loops until all three files
    // exist or STORE_DELAY plus five seconds has passed.
    while ((!folder.exists(GEN_SIGS_FILE) || !folder.exists(ANALYTICS_FILE) || !folder.exists(MARKET_INFO_FILE)) &&
           waited.elapsed() < STORE_DELAY.count() + 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    for (const char *name : {"gensigs.md5 is written", "analytics.md5 is written", "market_info is written"}) {
        // Exactly one write per store for 50 changes each.
        EXPECT_EQ(occurrences(log.text(), name), 1) << name;
    }
    EXPECT_EQ(readSecurely(GEN_SIGS_FILE), appData.mGenSigs);
    EXPECT_EQ(readSecurely(ANALYTICS_FILE), appData.mAnalytics);
    QFile market(folder.filePath(MARKET_INFO_FILE));
    ASSERT_TRUE(market.open(QIODevice::ReadOnly));
    // The file holds the state after the burst, the last dashboard text, not an earlier one.
    EXPECT_EQ(QString::fromUtf8(market.readAll()), dashboard);
}

// The lifecycle save and the quit write what is pending at once; nothing pending, nothing written.
TEST_F(DelayedStoreTest, AFlushWritesWhatIsPendingAtOnce) {
    addAna({QStringLiteral("20240105|b;VNM|ts;450")});
    LogCapture log;
    flushDelayedStores();
    EXPECT_EQ(readSecurely(ANALYTICS_FILE), appData.mAnalytics);
    // Nothing is pending now, so the count must stay at one.
    flushDelayedStores();
    EXPECT_EQ(occurrences(log.text(), "analytics.md5 is written"), 1);
}

} // namespace
