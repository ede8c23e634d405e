/*
 * Tests the rescaling of price history around a dividend or split, and the fetching of the
 * adjustment records that trigger it. AdjustmentTest writes minute history in which the last close
 * before a recent weekday ex-date is 50. It then loads charts with an adjustment record in appData
 * and compares the one-minute and fifteen-minute files with scaledBefore results, and also checks
 * the toast and the windows' reloaded series. One case starts from a rescale journal left half
 * done and checks that the next load finishes it. AdjInfoUpdateTest starts a server and signs in,
 * then calls updateAdjInfo at fixed Vietnam times to check when records are fetched, how the
 * "adjustment" file stores them and when a stored file is trimmed or thrown away.
 */
#include "../core/fakewindows.h"
#include "../core/historyfiles.h"
#include "../logcapture.h"
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "core/historyrescale.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "net/adjinfoupdate.h"
#include "net/symbolloader.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Collects what the toastOnHome hook shows. SetUp clears it for each test.
QStringList toasts;

// Used by SetUp, TearDown and between table cases, so no record or day stamp carries over.
void resetAdjustmentState() {
    appData.mSymAdjInfo.clear();
    appData.mYmdAdj = 0;
    appData.mAdjUpdatedYmd = 0;
}

// A Vietnamese stock whose last day before the ex-date closes at 50 and which opens 10 % lower on
// it; the days are recent, so the loader reads the files without fetching them.
class AdjustmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // The tests overwrite the server, so TearDown puts this value back.
        mSavedServer = appData.mServer;
        appData.mAppDocDir = mDir.path();
        appData.mServer = QStringLiteral("127.0.0.1:1"); // nothing is fetched in these tests
        resetAdjustmentState();
        // The reset comes before the toast hook is set below, so the hook survives it. TearDown
        // resets the services again.
        symbolServices() = SymbolServices{};
        installSymbolLoader();
        // English makes the toast text match the expected string in the first test.
        allTranslations().setNewLanguage(QStringLiteral("en"));
        symbolServices().toastOnHome = [](const QString &text) { toasts << text; };
        toasts.clear();
        // Three days back, then stepped back over Saturday and Sunday (dayOfWeek 6 and 7): a
        // Sunday steps back twice to Friday.
        QDate exDate = QDate::currentDate().addDays(-3);
        while (exDate.dayOfWeek() > 5) {
            exDate = exDate.addDays(-1);
        }
        mExDate = static_cast<int>(ymdOf(exDate));
        const std::vector<Bar> before = minutesOfDays({ymdOf(exDate.addDays(-2)), ymdOf(exDate.addDays(-1))}, false);
        // The ex-date and the day after are built with 45.0 passed in. The two days before use the
        // function's default.
        const std::vector<Bar> after = minutesOfDays({ymdOf(exDate), ymdOf(exDate.addDays(1))}, false, 45.0);
        mMinutes = before;
        mMinutes.insert(mMinutes.end(), after.begin(), after.end());
        // The last bar of the days before: the close that the record's reference price is measured
        // against.
        Bar &lastBefore = mMinutes[before.size() - 1];
        lastBefore.mClose = 50.0;
        // High and low are widened to take the forced close of 50, so the bar stays within its own
        // range.
        lastBefore.mHigh = std::max(lastBefore.mHigh, 50.0);
        lastBefore.mLow = std::min(lastBefore.mLow, 50.0);
    }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mServer = mSavedServer;
        appData.mToken.clear();
        appData.mFxSymsName.clear();
        appData.mAppDocDir.clear();
        resetAdjustmentState();
    }

    [[nodiscard]] QString path(const QString &name) const { return mDir.filePath(name); }

    static bool load(Symbol &symbol) {
        // waitFor runs the coroutine to completion. mLoadingData is cleared afterwards so the same
        // symbol can be loaded again within one test.
        const bool ok = QCoro::waitFor(loadData(symbol));
        symbol.mLoadingData = false;
        return ok;
    }

    void expectFiles(const QString &name, double factor, const char *what) const {
        // Expectations start from the minutes after a serialize round trip, so whatever the file
        // format does to the values applies to both sides. A factor of 1.0 stands for untouched
        // files.
        const std::vector<Bar> m1 = byteToBars(serialize(mMinutes));
        EXPECT_EQ(readBytes(path(name)), serialize(scaledBefore(m1, mExDate, factor))) << what;
        // The ".m15" file must hold the fifteen-minute fold of the minutes, scaled at the same
        // ex-date by the same factor.
        EXPECT_EQ(readBytes(path(name + QStringLiteral(".m15"))),
                  serialize(scaledBefore(byteToBars(serialize(foldedTo(m1, 15, false))), mExDate, factor)))
            << what;
    }

    QTemporaryDir mDir;
    FakeRegistry mRegistry;
    QString mSavedServer;
    int mExDate = 0;
    std::vector<Bar> mMinutes;
};

TEST_F(AdjustmentTest, AReferencePriceBelowTheThresholdScalesBothFilesAndEveryWindow) {
    ASSERT_TRUE(writeHistory(mDir.path(), QStringLiteral("VNM"), mMinutes, false));
    // This window loads before any record is known, so it reads unscaled data and must be rescaled
    // and redrawn by the other window's load.
    FakeWindow &other = mRegistry.add(QStringLiteral("VNM"), 5);
    other.mSymbol->mTF = 5;
    ASSERT_TRUE(load(*other.mSymbol)) << "loaded before the record was known";

    // 45 against the last close of 50 gives a factor of 0.9, below the load's 0.98 threshold.
    appData.mSymAdjInfo[QStringLiteral("VNM")] = AdjInfo{mExDate, 45.0};
    FakeWindow &window = mRegistry.add(QStringLiteral("VNM"), 15);
    Symbol &symbol = *window.mSymbol;
    symbol.mTF = 15;
    ASSERT_TRUE(load(symbol));
    expectFiles(QStringLiteral("VNM"), 0.9, "0.9 is below 0.98");
    EXPECT_TRUE(symbol.mAdjApplied);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("VNM price history adjusted for a dividend or split")});
    for (Symbol *reloaded : {&symbol, other.mSymbol.get()}) {
        // Dividing mDateTime by 1000000 drops its six lower digits, so it compares with the ymd
        // ex-date. Searching from the end finds the last bar before that date.
        const auto last = std::find_if(reloaded->mTnBars.rbegin(), reloaded->mTnBars.rend(),
                                       [this](const Bar &bar) { return bar.mDateTime / 1000000 < mExDate; });
        ASSERT_NE(last, reloaded->mTnBars.rend());
        // 50 × 0.9 = 45: both windows hold the scaled close.
        EXPECT_FLOAT_EQ(last->mClose, 45.0) << "the series are read again from the scaled files";
    }
    EXPECT_EQ(other.mRedraws, 1);
    // The same window's second check does nothing once the adjustment has been applied.
    EXPECT_FALSE(QCoro::waitFor(symbol.checkAdjustment(0.98, symbol.mTnBars))) << "applied once a session";
}

TEST_F(AdjustmentTest, AReferencePriceWithinTheThresholdChangesNothing) {
    ASSERT_TRUE(writeHistory(mDir.path(), QStringLiteral("VNM"), mMinutes, false));
    // 49.5 / 50 = 0.99, which is not below 0.98 at load nor below 0.99 in the direct check.
    appData.mSymAdjInfo[QStringLiteral("VNM")] = AdjInfo{mExDate, 49.5};
    Symbol &symbol = *mRegistry.add(QStringLiteral("VNM"), 5).mSymbol;
    symbol.mTF = 5;
    ASSERT_TRUE(load(symbol)) << "0.99 is not below the load's 0.98";
    EXPECT_TRUE(QCoro::waitFor(symbol.checkAdjustment(0.99, symbol.mT1Bars))) << "nor below a history reply's 0.99";
    expectFiles(QStringLiteral("VNM"), 1.0, "unchanged");
    EXPECT_FALSE(symbol.mAdjApplied);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AdjustmentTest, WorldSymbolsAndLongNamesAreNeverAdjusted) {
    // GOLD goes into the world-symbol list; VNM30 stands for a longer name. Both get a record that
    // would scale a stock.
    appData.mFxSymsName = {QStringLiteral("GOLD")};
    for (const QString &name : {QStringLiteral("GOLD"), QStringLiteral("VNM30")}) {
        ASSERT_TRUE(writeHistory(mDir.path(), name, mMinutes, false));
        appData.mSymAdjInfo[name] = AdjInfo{mExDate, 45.0};
        Symbol &symbol = *mRegistry.add(name, 5).mSymbol;
        symbol.mTF = 5;
        ASSERT_TRUE(load(symbol)) << name.toStdString();
        EXPECT_TRUE(QCoro::waitFor(symbol.checkAdjustment(0.99, symbol.mT1Bars))) << name.toStdString();
        expectFiles(name, 1.0, "unchanged");
    }
    EXPECT_TRUE(toasts.isEmpty());
}

// After a crash between the two files, the chart that reads the unscaled one finishes the job.
TEST_F(AdjustmentTest, ARescaleCutShortByACrashIsFinishedByTheNextLoad) {
    const std::vector<Bar> m1 = byteToBars(serialize(mMinutes));
    ASSERT_TRUE(writeHistory(mDir.path(), QStringLiteral("VNM"), mMinutes, false));
    // The one-minute file is already scaled while ".m15" is still the original, as if the process
    // stopped between the two writes. The journal records the pending rescale.
    ASSERT_TRUE(writeBytes(path(QStringLiteral("VNM")), serialize(scaledBefore(m1, mExDate, 0.9))));
    ASSERT_TRUE(writeRescaleJournal(QStringLiteral("VNM"), RescaleJournal{mExDate, 0.9, 50.0, std::nullopt}));
    appData.mSymAdjInfo[QStringLiteral("VNM")] = AdjInfo{mExDate, 45.0};

    Symbol &minuteChart = *mRegistry.add(QStringLiteral("VNM"), 5).mSymbol;
    minuteChart.mTF = 5;
    // A five-minute chart reads the already scaled one-minute file, so it finds nothing to apply.
    ASSERT_TRUE(load(minuteChart));
    EXPECT_FALSE(minuteChart.mAdjApplied) << "the one-minute file is already scaled";

    Symbol &dailyChart = *mRegistry.add(QStringLiteral("VNM"), 1440).mSymbol;
    dailyChart.mTF = 1440;
    // The daily chart reads the unscaled file, scales it and removes the journal; expectFiles
    // proves that no file was scaled twice.
    ASSERT_TRUE(load(dailyChart));
    EXPECT_TRUE(dailyChart.mAdjApplied);
    expectFiles(QStringLiteral("VNM"), 0.9, "each file scaled once");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("VNM.adj"))));
}

class AdjInfoUpdateTest : public AdjustmentTest {
protected:
    void SetUp() override {
        AdjustmentTest::SetUp();
        ASSERT_TRUE(mServer.start());
        // The client aims at this test's own server and gets a token from it, so updateAdjInfo can
        // make its request.
        appData.mServer = QStringLiteral("127.0.0.1:%1").arg(mServer.port());
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
    }

    // That Vietnam time, as a UTC instant.
    static QDateTime vietnamTime(int ymd, int hhmm) {
        // A yyyymmdd integer splits by division: /10000 gives the year, /100 % 100 the month, %
        // 100 the day.
        const QDate day(ymd / 10000, ymd / 100 % 100, ymd % 100);
        // Vietnam is seven hours ahead of UTC, so hhmm 845 there is 01:45 UTC on the same day.
        return QDateTime(day, QTime(hhmm / 100, hhmm % 100), Qt::UTC).addSecs(-7 * 3600);
    }

    // The server log grows through the whole test, so callers compare counts before and after.
    int requests() { return mServer.log().count(QStringLiteral("POST /getadj")); }

    // Empty lines are skipped, so a trailing newline does not count as a line.
    [[nodiscard]] QStringList fileLines() const {
        return QString::fromUtf8(readBytes(path(QStringLiteral("adjustment"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    ServerProcess mServer;
};

TEST_F(AdjInfoUpdateTest, RecordsAreFetchedAndStoredOncePerTradingDay) {
    const QDateTime tuesdayMorning = vietnamTime(20240109, 1000);
    ASSERT_TRUE(QCoro::waitFor(updateAdjInfo(tuesdayMorning)));
    EXPECT_EQ(requests(), 1);
    ASSERT_TRUE(appData.mSymAdjInfo.contains(QStringLiteral("VNM")));
    ASSERT_TRUE(appData.mSymAdjInfo.contains(QStringLiteral("FPT")));
    EXPECT_GT(appData.mYmdAdj, 20231201);
    EXPECT_EQ(appData.mAdjUpdatedYmd, 20240109);
    const QStringList stored = fileLines();
    ASSERT_EQ(stored.size(), 1);
    // Each stored line starts with the records' ymd, then ';' and the entries; this day's entries
    // start with VNM.
    EXPECT_TRUE(stored.front().startsWith(QString::number(appData.mYmdAdj) + QStringLiteral(";VNM,")));

    LogCapture log;
    // The same day is skipped because mAdjUpdatedYmd already matches it, and no request is sent.
    EXPECT_TRUE(QCoro::waitFor(updateAdjInfo(tuesdayMorning)));
    EXPECT_TRUE(log.contains("adj already updated today"));
    EXPECT_EQ(requests(), 1);

    // Clearing the stamp forces a second fetch. The same records come back but are not appended
    // again.
    appData.mAdjUpdatedYmd = 0;
    EXPECT_TRUE(QCoro::waitFor(updateAdjInfo(tuesdayMorning)));
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(fileLines(), stored) << "a record is stored once";
}

TEST_F(AdjInfoUpdateTest, TheTradingDayDecidesWhetherToFetch) {
    struct Case {
        const char *what;
        QDateTime now;
        int updatedYmd;
        bool fetched;
        int updatedAfter;
    };

    // Read together, the cases show that fetching begins between 08:45 and 08:55 on a trading day,
    // but the updated day moves forward only from 09:00. A Sunday or an already updated day sends
    // nothing.
    const std::vector<Case> cases{
        {"Tuesday 08:45, fetched the day before", vietnamTime(20240109, 845), 20240108, false, 20240108},
        {"Tuesday 08:55, fetched the day before", vietnamTime(20240109, 855), 20240108, true, 20240108},
        {"Tuesday 09:00, fetched the day before", vietnamTime(20240109, 900), 20240108, true, 20240109},
        {"Sunday, fetched on Friday", vietnamTime(20240107, 1500), 20240105, false, 20240105},
        {"Tuesday, fetched today", vietnamTime(20240109, 1000), 20240109, false, 20240109},
    };
    for (const Case &c : cases) {
        resetAdjustmentState();
        // Without the file, each case starts only from the stamp it sets.
        QFile::remove(path(QStringLiteral("adjustment")));
        appData.mAdjUpdatedYmd = c.updatedYmd;
        const int before = requests();
        EXPECT_TRUE(QCoro::waitFor(updateAdjInfo(c.now))) << c.what;
        EXPECT_EQ(requests() - before, c.fetched ? 1 : 0) << c.what;
        EXPECT_EQ(appData.mAdjUpdatedYmd, c.updatedAfter) << c.what;
    }
}

TEST_F(AdjInfoUpdateTest, TheStoredFileIsTrimmedOrRebuilt) {
    appData.mToken.clear(); // stops after the file: only the stored records are looked at
    QStringList many;
    // 600 consecutive days from one start, with symbol letters cycling through A to Z, so 26
    // distinct symbols.
    for (int i = 0; i < 600; ++i) {
        many << QStringLiteral("%1;S%2,10.5").arg(ymdOf(QDate(2022, 1, 1).addDays(i))).arg(QChar(u'A' + i % 26));
    }

    struct Case {
        const char *what;
        QStringList lines;
        bool kept;
        qsizetype keptLines;
    };

    const std::vector<Case> cases{
        {"600 lines are cut to the last 250", many, true, 250},
        {"a line of an old release", {QStringLiteral("20230105;VNM,20210.5")}, false, 0},
        {"a price that is not a number", {QStringLiteral("20230105;VNM,4x")}, false, 0},
    };
    for (const Case &c : cases) {
        resetAdjustmentState();
        // A nonzero stamp lets the rebuild cases show that a discarded file resets it to 0.
        appData.mAdjUpdatedYmd = 20230101;
        ASSERT_TRUE(writeBytes(path(QStringLiteral("adjustment")), c.lines.join(QLatin1Char('\n')).toUtf8()));
        LogCapture log;
        // The call reads and checks the file and then fails for lack of a token, so each case sees
        // only the stored lines.
        EXPECT_FALSE(QCoro::waitFor(updateAdjInfo())) << c.what << ": no session";
        EXPECT_TRUE(log.contains("why empty token?")) << c.what;
        if (c.kept) {
            EXPECT_EQ(fileLines(), c.lines.mid(c.lines.size() - c.keptLines)) << c.what;
            // The last kept line is day 599, so mYmdAdj takes that line's ymd.
            EXPECT_EQ(appData.mYmdAdj, static_cast<int>(ymdOf(QDate(2022, 1, 1).addDays(599)))) << c.what;
            // Later lines for the same letter replace earlier ones, which leaves one record per
            // letter.
            EXPECT_EQ(appData.mSymAdjInfo.size(), 26U) << c.what << ": every line was loaded";
        } else {
            EXPECT_TRUE(log.contains("invalid adj file")) << c.what;
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("adjustment")))) << c.what;
            // A rejected file is deleted and its day stamp cleared. With the stamp at 0, the next
            // update fetches again, as the stamp test shows.
            EXPECT_EQ(appData.mAdjUpdatedYmd, 0) << c.what;
            EXPECT_TRUE(appData.mSymAdjInfo.empty()) << c.what;
        }
    }
}

} // namespace
