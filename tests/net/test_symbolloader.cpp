#include "../core/fakewindows.h"
#include "../core/historyfiles.h"
#include "../logcapture.h"
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "net/symbolloader.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

QStringList toasts;

const QString WORLD = QStringLiteral("EUR-USD"); // "1EUR-USD" on the server

// The app folder, the loader and a window registry, as the application installs them.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mSavedServer = appData.mServer;
        appData.mAppDocDir = mDir.path();
        appData.mFxSymsName = {WORLD};
        appData.mTick = 1000;
        appData.mRateLimitTick = -60;
        // Nothing listens here: a download the test did not expect fails at once.
        appData.mServer = QStringLiteral("127.0.0.1:1");
        symbolServices() = SymbolServices{};
        installSymbolLoader();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        symbolServices().toastOnHome = [](const QString &text) { toasts << text; };
        toasts.clear();
    }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mServer = mSavedServer;
        appData.mToken.clear();
        appData.mFxSymsName.clear();
        appData.mAppDocDir.clear();
    }

    static bool load(Symbol &symbol) {
        const bool ok = QCoro::waitFor(loadData(symbol));
        symbol.mLoadingData = false; // as the caller does when the load has completed
        return ok;
    }

    static bool loadMore(Symbol &symbol) { return QCoro::waitFor(loadMoreData(symbol)); }

    [[nodiscard]] QString path(const QString &name) const { return mDir.filePath(name); }

    SaveEveryMinute mSaveEveryMinute;
    QTemporaryDir mDir;
    FakeRegistry mRegistry;
    QString mSavedServer;
};

// Round-the-clock minutes of whole days ending today at 23:59, so the files are fresh.
std::vector<Bar> recentMinutes(int days) {
    return minutesOfDays(daysEndingAt(QDate::currentDate(), days), true);
}

std::vector<Bar> lastOf(const std::vector<Bar> &bars, size_t count) {
    return {bars.end() - static_cast<std::ptrdiff_t>(std::min(count, bars.size())), bars.end()};
}

std::vector<int64_t> dateTimes(const std::vector<Bar> &bars) {
    std::vector<int64_t> list;
    for (const Bar &bar : bars) {
        list.push_back(bar.mDateTime);
    }
    return list;
}

// The minute after the bar, as a live bar of that minute.
Bar nextMinute(const Bar &bar) {
    const QDateTime time =
        QDateTime::fromString(QString::number(bar.mDateTime), QStringLiteral("yyyyMMddHHmmss")).addSecs(60);
    return {time.toString(QStringLiteral("yyyyMMdd")).toLongLong(),
            time.toString(QStringLiteral("HHmmss")).toLongLong(),
            bar.mClose,
            bar.mClose + 0.01,
            bar.mClose - 0.01,
            bar.mClose,
            7};
}

// Whether the series, from its second bar on (the first may be cut by the read's start), holds the
// last bars of the one-minute bars folded to tf.
::testing::AssertionResult endsAsTheFoldOf(const std::vector<Bar> &series, const std::vector<Bar> &minutes, int tf) {
    if (series.size() < 2) {
        return ::testing::AssertionFailure() << "only " << series.size() << " bars";
    }
    const std::vector<Bar> shown(series.begin() + 1, series.end());
    const std::vector<Bar> folded = lastOf(foldedTo(minutes, tf, true), shown.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        if (serialize({shown[k]}) != serialize({folded[k]})) {
            return ::testing::AssertionFailure()
                   << "bar " << k + 1 << " of " << series.size() << ": " << shown[k].toString().toStdString()
                   << " instead of " << folded[k].toString().toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(DataCorruption, AJumpIsCorruptOnlyWhenALaterJumpCancelsIt) {
    struct Case {
        const char *what;
        std::vector<double> closes;
        bool corrupted;
    };

    const std::vector<Case> cases{
        {"a quiet series", {10, 10.2, 10.1, 10.3, 10.2}, false},
        {"a threefold spike and back", {10, 10.1, 30.3, 30.2, 10.1, 10}, true},
        {"a fall to a third and back", {30, 10, 10.2, 30.1}, true},
        {"a lasting jump", {10, 25, 25.5, 25.2}, false},
        {"a jump cancelled only by 20 %", {10, 25, 25, 12.5}, false},
        {"a doubling is not a jump", {10, 20, 10}, false},
        {"too short to tell", {10}, false},
    };
    for (const Case &c : cases) {
        std::vector<Bar> bars;
        for (const double close : c.closes) {
            bars.emplace_back(20240102, 100000 + 100 * static_cast<int64_t>(bars.size()), close, close, close, close,
                              1);
        }
        EXPECT_EQ(isDataCorrupted(bars), c.corrupted) << c.what;
    }
}

// Only the tail a timeframe needs is read, in 600-record blocks for minute timeframes.
TEST_F(LoaderTest, ReadsOnlyTheTailTheTimeframeShows) {
    struct Case {
        int tf;
        size_t minutes;    // records of the one-minute file
        size_t quarters;   // records of the ".m15" file
        size_t t1Expected; // bars of mT1Bars
        size_t tnExpected; // bars of mTnBars
    };

    const std::vector<Case> cases{
        {1, 1000, 100, 600, 0},     {5, 1000, 100, 600, 200}, // 400 records, then one block of 600
        {5, 3700, 100, 600, 600},                             // only the last 3000, five blocks
        {15, 1000, 1000, 600, 600}, {60, 1000, 100, 600, 25}, // all 2800 bytes: the cap is 67200
    };
    const std::vector<Bar> minutes = recentMinutes(12);
    const std::vector<Bar> quarters = foldedTo(minutes, 15, true);
    for (const Case &c : cases) {
        const std::vector<Bar> m1 = lastOf(minutes, c.minutes);
        const std::vector<Bar> m15 = lastOf(quarters, c.quarters);
        ASSERT_TRUE(writeBytes(path(WORLD), serialize(m1)));
        ASSERT_TRUE(writeBytes(path(WORLD + QStringLiteral(".m15")), serialize(m15)));
        FakeWindow &window = mRegistry.add(WORLD, c.tf);
        Symbol &symbol = *window.mSymbol;
        symbol.mTF = c.tf;
        LogCapture log;
        ASSERT_TRUE(load(symbol)) << "m" << c.tf;
        EXPECT_FALSE(log.contains("downloading")) << "fresh files are not fetched again";
        EXPECT_EQ(symbol.mT1Bars.size(), c.t1Expected) << "m" << c.tf;
        EXPECT_EQ(symbol.mTnBars.size(), c.tnExpected) << "m" << c.tf;
        EXPECT_EQ(symbol.mT1Bars.back().mDateTime, m1.back().mDateTime) << "m" << c.tf;
        if (c.tf != 1) {
            const std::vector<Bar> read =
                c.tf >= 15 ? lastOf(m15, 40 * static_cast<size_t>(c.tf)) : lastOf(m1, 600 * static_cast<size_t>(c.tf));
            EXPECT_EQ(symbol.mTnBars.front().mDateTime, read.front().mDateTime) << "m" << c.tf;
        }
    }
}

TEST_F(LoaderTest, APartialRecordIsCutOffBeforeTheRead) {
    const std::vector<Bar> minutes = recentMinutes(2);
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, minutes, true));
    ASSERT_TRUE(writeBytes(path(WORLD), serialize(minutes) + QByteArray(5, '\x7f')));
    Symbol &symbol = *mRegistry.add(WORLD, 1).mSymbol;
    ASSERT_TRUE(load(symbol));
    EXPECT_EQ(QFileInfo(path(WORLD)).size(), static_cast<qint64>(minutes.size()) * BAR_RECORD_SIZE);
    EXPECT_EQ(symbol.mT1Bars.back().mDateTime, minutes.back().mDateTime);
}

TEST_F(LoaderTest, EmptyFilesAreDeletedAndTheLoadFails) {
    struct Case {
        const char *what;
        int tf;
        QString emptied;
        std::string logged;
    };

    const std::vector<Case> cases{
        {"one-minute file", 5, WORLD, "delete zero file"},
        {"fifteen-minute file", 60, WORLD + QStringLiteral(".m15"), "delete m15 file"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeHistory(mDir.path(), WORLD, recentMinutes(2), true));
        ASSERT_TRUE(writeBytes(path(c.emptied), {}));
        Symbol &symbol = *mRegistry.add(WORLD, c.tf).mSymbol;
        symbol.mTF = c.tf;
        LogCapture log;
        EXPECT_FALSE(load(symbol)) << c.what << ": a deleted file is no success";
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
        EXPECT_FALSE(QFile::exists(path(c.emptied))) << c.what;
        EXPECT_TRUE(symbol.mTnBars.empty()) << c.what;
    }
}

// A file that cannot be read is kept aside while offline, and put back: no history is lost.
TEST_F(LoaderTest, AnUnreadableFileIsKeptAsideUntilADownloadReplacesIt) {
    const std::vector<Bar> minutes = recentMinutes(2);
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, minutes, true));
    QByteArray damaged = serialize(minutes);
    damaged.replace(damaged.size() - 600 * BAR_RECORD_SIZE, 600 * BAR_RECORD_SIZE,
                    QByteArray(600 * BAR_RECORD_SIZE, 0));
    ASSERT_TRUE(writeBytes(path(WORLD), damaged));
    Symbol &symbol = *mRegistry.add(WORLD, 5).mSymbol;
    symbol.mTF = 5;
    LogCapture log;
    EXPECT_FALSE(load(symbol));
    EXPECT_TRUE(log.contains("loadData failed"));
    EXPECT_TRUE(symbol.mTnBars.empty()) << "no half-read series is left to look loaded";
    EXPECT_FALSE(QFile::exists(path(WORLD)));
    EXPECT_EQ(readBytes(path(WORLD + QStringLiteral(".bad"))), damaged);

    EXPECT_FALSE(load(symbol)) << "offline: nothing replaces the file";
    EXPECT_EQ(readBytes(path(WORLD)), damaged) << "the damaged file is back, not lost";
    EXPECT_FALSE(QFile::exists(path(WORLD + QStringLiteral(".bad"))));
}

namespace {

bool columnHoldsTheCloses(const BarSeries &series) {
    return std::equal(series.begin(), series.end(), series.closes().begin(), series.closes().end(),
                      [](const Bar &bar, double close) { return bar.mClose == close; });
}

} // namespace

TEST_F(LoaderTest, PagingGrowsTheSeriesUntilTheFileStartAndKeepsTheView) {
    const std::vector<Bar> minutes = recentMinutes(12);
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, minutes, true));
    for (const int tf : {5, 15}) {
        Symbol &symbol = *mRegistry.add(WORLD, tf).mSymbol;
        symbol.mTF = tf;
        ASSERT_TRUE(load(symbol));
        EXPECT_TRUE(columnHoldsTheCloses(symbol.mT1Bars) && columnHoldsTheCloses(symbol.mTnBars)) << "m" << tf;
        symbol.mDrawBarIdx = 100;
        int pages = 0;
        while (pages < 100) {
            const int64_t anchor = symbol.mTnBars[static_cast<size_t>(symbol.mDrawBarIdx)].mDateTime;
            const size_t before = symbol.mTnBars.size();
            if (!loadMore(symbol)) {
                break;
            }
            ++pages;
            EXPECT_GT(symbol.mTnBars.size(), before) << "m" << tf;
            EXPECT_GT(symbol.mTnBars[static_cast<size_t>(symbol.mDrawBarIdx) + 2].mDateTime, anchor) << "m" << tf;
            EXPECT_LE(symbol.mTnBars[static_cast<size_t>(symbol.mDrawBarIdx) + 1].mDateTime, anchor) << "m" << tf;
        }
        EXPECT_GT(pages, 0) << "m" << tf;
        EXPECT_TRUE(columnHoldsTheCloses(symbol.mTnBars)) << "m" << tf << " after paging";
        EXPECT_EQ(symbol.mTnBars.front().mDateTime, minutes.front().mDateTime) << "m" << tf;
        EXPECT_TRUE(symbol.mLoadedMore);

        const std::vector<Bar> before = symbol.mTnBars;
        LogCapture log;
        EXPECT_FALSE(loadMore(symbol)) << "m" << tf;
        EXPECT_TRUE(log.contains("no more data to load")) << "m" << tf;
        EXPECT_EQ(serialize(symbol.mTnBars), serialize(before)) << "m" << tf << ": the list is left as it was";
    }
}

TEST_F(LoaderTest, PagingReachesBackToTheSignalToShow) {
    const std::vector<Bar> minutes = recentMinutes(12);
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, minutes, true));
    Symbol &symbol = *mRegistry.add(WORLD, 5).mSymbol;
    symbol.mTF = 5;
    ASSERT_TRUE(load(symbol));
    const int64_t signal = minutes[minutes.size() / 4].mDateTime;
    symbol.mSigToShow = SigInfo{signal, 2, QStringLiteral("m5"), false};
    ASSERT_TRUE(loadMore(symbol));
    EXPECT_LE(symbol.mTnBars.front().mDateTime, signal) << "one page reaches the signal";
    EXPECT_LT(symbol.mTnBars.size(), minutes.size() / 5) << "but not the whole file";
}

// Paging while saves fail (a full disk): the minutes held only in memory stay after the paged ones,
// and the save that succeeds once space returns writes them.
TEST_F(LoaderTest, PagingKeepsTheMinutesThatAFailingSaveHasNotWritten) {
    const std::vector<Bar> minutes = recentMinutes(3);
    const std::vector<Bar> stored(minutes.begin(), minutes.end() - 5);
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, stored, true));
    Symbol &symbol = *mRegistry.add(WORLD, 1).mSymbol;
    ASSERT_TRUE(load(symbol));
    {
        FullDisk disk(0);
        LogCapture quiet;
        for (auto bar = minutes.end() - 5; bar != minutes.end(); ++bar) {
            ASSERT_TRUE(symbol.addBars(std::span<const Bar>(&*bar, 1)));
        }
        ASSERT_TRUE(symbol.mToSave);
        ASSERT_TRUE(loadMore(symbol));
        EXPECT_GT(symbol.mT1Bars.size(), 1000U);
        EXPECT_EQ(dateTimes(lastOf(symbol.mT1Bars, 6)), dateTimes(lastOf(minutes, 6)));
    }
    const Bar next = nextMinute(minutes.back());
    ASSERT_TRUE(symbol.addBars(std::span<const Bar>(&next, 1)));
    EXPECT_FALSE(symbol.mToSave);
    std::vector<Bar> expected = minutes;
    expected.push_back(next);
    EXPECT_EQ(readBytes(path(WORLD)), serialize(expected));
}

// A ".m15" file behind the one-minute file by 100 minutes, its last quarter cut short (a copy
// downloaded while live minutes were saved): loading or paging a timeframe from 15 minutes shows
// every minute of the one-minute file, and the file is left caught up.
TEST_F(LoaderTest, ALaggingM15FileCatchesUpBeforeItIsRead) {
    const std::vector<Bar> minutes = recentMinutes(30);
    const QByteArray lagging = serialize(foldedTo({minutes.begin(), minutes.end() - 100}, 15, true));
    const QString m15 = path(WORLD + QStringLiteral(".m15"));

    struct Case {
        int tf;
        bool paging; // the file lags again when the window pages (another window downloaded it)
    };

    // Thirty days are more than an m15 or H1 load reads, and less than an H4 load reads.
    const std::vector<Case> cases{{15, false}, {60, false}, {240, false}, {15, true}, {60, true}};
    for (const Case &c : cases) {
        ASSERT_TRUE(writeBytes(path(WORLD), serialize(minutes)));
        ASSERT_TRUE(writeBytes(m15, lagging));
        Symbol &symbol = *mRegistry.add(WORLD, c.tf).mSymbol;
        symbol.mTF = c.tf;
        ASSERT_TRUE(load(symbol)) << "m" << c.tf;
        if (c.paging) {
            ASSERT_TRUE(writeBytes(m15, lagging));
            ASSERT_TRUE(loadMore(symbol)) << "m" << c.tf;
        }
        EXPECT_TRUE(endsAsTheFoldOf(symbol.mTnBars, minutes, c.tf)) << "m" << c.tf << (c.paging ? " paged" : "");
        EXPECT_EQ(readBytes(m15), serialize(foldedTo(minutes, 15, true))) << "m" << c.tf;
    }
}

TEST_F(LoaderTest, SymbolInfoComesFromItsLine) {
    ASSERT_TRUE(writeBytes(path(QStringLiteral("syminfo")), "FPT,FPT Corporation,HOSE,Technology,VN30\n"
                                                            "VNM,Vinamilk, dairy products,HOSE,Food,VN30\n"
                                                            "BAD,too,few\n"));

    struct Case {
        QString name;
        QStringList info;
    };

    const std::vector<Case> cases{
        {QStringLiteral("FPT"), {"FPT Corporation", "HOSE", "Technology", "VN30"}},
        {QStringLiteral("VNM"), {"Vinamilk dairy products", "HOSE", "Food", "VN30"}}, // the comma is dropped
        {QStringLiteral("BAD"), {"", "", "", ""}},
        {WORLD, {"", "", "", ""}}, // world symbols have no line
    };
    for (const Case &c : cases) {
        Symbol symbol(c.name);
        getSymInfo(symbol);
        EXPECT_EQ((QStringList{symbol.mInfo1, symbol.mInfo2, symbol.mInfo3, symbol.mInfo4}), c.info)
            << c.name.toStdString();
    }
}

// The loader against the development server, whose market clock runs at the real time.
class LoaderServerTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(mServer.start(serverArguments()));
        useServer(mServer);
    }

    static QStringList serverArguments(const QStringList &extra = {}) {
        const QString vietnamNow =
            QDateTime::currentDateTimeUtc().addSecs(7 * 3600).toString(QStringLiteral("yyyyMMddHHmm"));
        return QStringList{QStringLiteral("--now"), vietnamNow, QStringLiteral("--days"), QStringLiteral("60")} + extra;
    }

    static void useServer(ServerProcess &server) {
        appData.mServer = QStringLiteral("127.0.0.1:%1").arg(server.port());
        appData.mToken = QString::fromLatin1(signIn(server.port()));
    }

    void removeHistory() {
        for (const QString &name : QDir(mDir.path()).entryList({WORLD + QLatin1Char('*')})) {
            QFile::remove(path(name));
        }
    }

    ServerProcess mServer;
};

size_t distinctPeriods(const std::vector<Bar> &bars, bool weeks) {
    QSet<qint64> periods;
    for (const Bar &bar : bars) {
        const QDate day = QDate::fromString(QString::number(bar.mDateTime / 1000000), QStringLiteral("yyyyMMdd"));
        periods.insert(weeks ? day.addDays(-(day.dayOfWeek() % 7)).toJulianDay() : day.toJulianDay());
    }
    return static_cast<size_t>(periods.size());
}

TEST_F(LoaderServerTest, AFreshFolderDownloadsBothFilesAndShowsAbout600Bars) {
    for (const int tf : {1, 5, 15, 60, 1440, 7200}) {
        removeHistory();
        Symbol &symbol = *mRegistry.add(WORLD, tf).mSymbol;
        symbol.mTF = tf;
        ASSERT_TRUE(load(symbol)) << "m" << tf;
        ASSERT_TRUE(QFile::exists(path(WORLD))) << "m" << tf;
        ASSERT_TRUE(QFile::exists(path(WORLD + QStringLiteral(".m15")))) << "m" << tf;
        const std::vector<Bar> quarters = readHistoryFile(path(WORLD + QStringLiteral(".m15")));
        const size_t shown = tf == 1 ? symbol.mT1Bars.size() : symbol.mTnBars.size();
        if (tf <= 60) {
            EXPECT_GE(shown, 600U) << "m" << tf;
            EXPECT_LE(shown, 601U) << "m" << tf << ": at most one bar cut at the read's start";
        } else {
            // Sixty days hold fewer than 600 days or weeks: the whole file is read.
            EXPECT_EQ(shown, distinctPeriods(quarters, tf == 7200)) << "m" << tf;
        }
        EXPECT_EQ(symbol.mT1Bars.size(), 600U) << "m" << tf;
    }
}

TEST_F(LoaderServerTest, AFileOlderThan150DaysIsFetchedAgainAsAFreshCopy) {
    for (const int age : {151, 150}) {
        removeHistory();
        const QDate last = QDate::currentDate().addDays(-age);
        ASSERT_TRUE(writeHistory(mDir.path(), WORLD, minutesOfDays(daysEndingAt(last, 1), true), true));
        Symbol &symbol = *mRegistry.add(WORLD, 5).mSymbol;
        symbol.mTF = 5;
        const int before = mServer.log().count(QStringLiteral("POST /download "));
        ASSERT_TRUE(load(symbol)) << age;
        const QString log = mServer.log();
        if (age > 150) {
            EXPECT_EQ(log.count(QStringLiteral("POST /download keys=[dir,fresh,name]")), 2) << age;
            EXPECT_GT(symbol.mT1Bars.back().mDateTime / 1000000, ymdOf(last)) << "the series comes from the new copy";
        } else {
            EXPECT_EQ(log.count(QStringLiteral("POST /download ")), before) << age << ": nothing fetched";
            EXPECT_EQ(symbol.mT1Bars.back().mDateTime / 1000000, ymdOf(last)) << age;
        }
    }
}

// A served history with a spike is set aside with a toast; offline it is put back, and a clean
// copy replaces it once the server can give one.
TEST_F(LoaderServerTest, ACorruptedHistoryIsRepairedWithoutLosingTheOldFiles) {
    ServerProcess faulty;
    ASSERT_TRUE(faulty.start(serverArguments({QStringLiteral("--corrupt-history"), QStringLiteral("1EUR-USD")})));
    useServer(faulty);
    Symbol &symbol = *mRegistry.add(WORLD, 5).mSymbol;
    symbol.mTF = 5;
    EXPECT_FALSE(load(symbol));
    EXPECT_EQ(toasts, QStringList{WORLD + QStringLiteral(" data is corrupted, repairing")});
    EXPECT_TRUE(symbol.mT1Bars.empty() && symbol.mTnBars.empty());
    const QByteArray corrupted = readBytes(path(WORLD + QStringLiteral(".bad")));
    ASSERT_FALSE(corrupted.isEmpty());
    ASSERT_TRUE(QFile::exists(path(WORLD + QStringLiteral(".m15.bad"))));
    EXPECT_FALSE(QFile::exists(path(WORLD)));

    faulty.stop();
    EXPECT_FALSE(load(symbol)) << "offline";
    EXPECT_EQ(readBytes(path(WORLD)), corrupted) << "put back while nothing can replace it";
    EXPECT_TRUE(QFile::exists(path(WORLD + QStringLiteral(".m15"))));

    EXPECT_FALSE(load(symbol)) << "found corrupted again";
    useServer(mServer);
    ASSERT_TRUE(load(symbol));
    EXPECT_FALSE(isDataCorrupted(symbol.mTnBars));
    EXPECT_NE(readBytes(path(WORLD)), corrupted);
    EXPECT_TRUE(QDir(mDir.path()).entryList({QStringLiteral("*.bad")}).isEmpty()) << "the copies aside are dropped";
}

// Every file of the folder with its content.
std::map<QString, QByteArray> folderContent(const QString &dir) {
    std::map<QString, QByteArray> content;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        content[name] = readBytes(QDir(dir).filePath(name));
    }
    return content;
}

// A symbol named after another file of the app folder is refused before anything is asked or
// touched, whether the server has no such file (the app's own names) or answers one ("VNM.m15" is
// asked for as "VNM.m15.gz", which is VNM's fifteen-minute file): every file keeps its content.
TEST_F(LoaderServerTest, ANameOfAnotherFileOfTheFolderChangesNoFile) {
    for (const QLatin1String file : APP_FILES) {
        ASSERT_TRUE(writeBytes(path(file), QByteArray("kept: ") + file.data() + QByteArray(58, '.')));
    }
    Symbol &vnm = *mRegistry.add(QStringLiteral("VNM"), 5).mSymbol;
    vnm.mTF = 5;
    ASSERT_TRUE(load(vnm));
    ASSERT_TRUE(writeHistory(mDir.path(), WORLD, recentMinutes(2), true));
    ASSERT_TRUE(writeBytes(path(WORLD + JOURNAL_SUFFIX), "20240102;0.5;1.1;"));
    const std::map<QString, QByteArray> before = folderContent(mDir.path());
    ASSERT_TRUE(before.count(QStringLiteral("VNM.m15")) == 1 && before.count(WORLD + ASIDE_SUFFIX) == 0);
    const nlohmann::ordered_json served{{"dir", "data"}, {"name", "VNM.m15.gz"}};
    ASSERT_EQ(post(mServer.port(), QStringLiteral("/download"), served, appData.mToken.toLatin1()).mStatus, 200);
    const QString asked = QStringLiteral("POST /download ");
    const qsizetype downloads = mServer.log().count(asked);

    const char *names[] = {"appv2.conf.md5", "account.md5", "adjustment",  "symlist",      "syminfo",    "gensigs.md5",
                           "analytics.md5",  "market_info", "tessaro.log", "tessaro.json", "symlist.gz", "VNM.m15",
                           "vnm.M15",        "1VNM.m15",    "EUR-USD.adj", "EUR-USD.bad",  "CON",        "nul.txt"};
    for (const char *name : names) {
        for (const int tf : {1, 5, 60}) {
            Symbol &symbol = *mRegistry.add(QString::fromLatin1(name), tf).mSymbol;
            symbol.mTF = tf;
            EXPECT_FALSE(load(symbol)) << name << " m" << tf;
            EXPECT_FALSE(loadMore(symbol)) << name << " m" << tf;
            symbol.mT1Bars = lastOf(recentMinutes(1), 30);
            symbol.mToSave = true;
            EXPECT_FALSE(symbol.save2File()) << name << " m" << tf;
        }
    }
    EXPECT_EQ(mServer.log().count(asked), downloads) << "nothing was downloaded for these names";
    const std::map<QString, QByteArray> after = folderContent(mDir.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto &[file, bytes] : before) {
        const auto now = after.find(file);
        EXPECT_TRUE(now != after.end() && now->second == bytes) << file.toStdString() << " changed";
    }
}

// The ".m15" download is held back by a rate limit while the one-minute file is there, and three
// live minutes are saved meanwhile; then the limit passes and the window that loads a timeframe
// from 15 minutes downloads the server's copy, which lacks those minutes.
class HeldBackM15Test : public LoaderServerTest {
protected:
    void SetUp() override {
        LoaderServerTest::SetUp();
        ASSERT_TRUE(load(*mRegistry.add(WORLD, 1).mSymbol));
        ASSERT_TRUE(QFile::remove(mM15));

        ServerProcess limited;
        ASSERT_TRUE(limited.start(serverArguments({QStringLiteral("--download-429")})));
        useServer(limited);
        mLive = mRegistry.add(WORLD, 5).mSymbol.get();
        mLive->mTF = 5;
        {
            LogCapture log;
            ASSERT_TRUE(load(*mLive)) << "minute timeframes read the one-minute file";
            EXPECT_TRUE(log.contains("429"));
        }
        for (int k = 0; k < 3; ++k) {
            addLiveMinute(*mLive);
        }
        EXPECT_FALSE(mLive->mToSave);
        appData.mTick += 60; // the rate limit has passed
        useServer(mServer);
    }

    static void addLiveMinute(Symbol &symbol) {
        const Bar bar = nextMinute(symbol.mT1Bars.back());
        ASSERT_TRUE(symbol.addBars(std::span<const Bar>(&bar, 1)));
    }

    const QString mM15 = path(WORLD + QStringLiteral(".m15"));
    Symbol *mLive = nullptr;
};

// Saves leave the ".m15" file missing instead of making one of a few bars that would look complete,
// so the next load downloads it and an H1 chart shows the whole history.
TEST_F(HeldBackM15Test, LiveMinutesDoNotStandInForTheHeldBackFile) {
    EXPECT_FALSE(QFile::exists(mM15)) << "no .m15 file of three bars";
    FakeWindow &chart = mRegistry.add(WORLD, 60);
    chart.mSymbol->mTF = 60;
    ASSERT_TRUE(load(*chart.mSymbol));
    EXPECT_GE(chart.mSymbol->mTnBars.size(), 600U) << "the H1 chart shows the downloaded history";

    addLiveMinute(*mLive);
    EXPECT_EQ(serialize(readHistoryFile(mM15)), serialize(foldedTo(readHistoryFile(path(WORLD)), 15, true)))
        << "the next save folds the live minutes into the downloaded file";
}

// The H1 chart that brought the late copy shows the minutes the copy lacks, and keeps them as live
// minutes arrive.
TEST_F(HeldBackM15Test, TheLateCopyGivesTheHourlyBarsOfTheOneMinuteFile) {
    FakeWindow &chart = mRegistry.add(WORLD, 60);
    Symbol &hourly = *chart.mSymbol;
    hourly.mTF = 60;
    const qsizetype downloads = mServer.log().count(QStringLiteral("POST /download "));
    ASSERT_TRUE(load(hourly));
    ASSERT_EQ(mServer.log().count(QStringLiteral("POST /download ")), downloads + 1) << "the .m15 copy came late";
    EXPECT_TRUE(endsAsTheFoldOf(hourly.mTnBars, readHistoryFile(path(WORLD)), 60));

    for (int k = 0; k < 2; ++k) {
        addLiveMinute(hourly);
    }
    EXPECT_TRUE(endsAsTheFoldOf(hourly.mTnBars, readHistoryFile(path(WORLD)), 60)) << "after two live minutes";
}

} // namespace
