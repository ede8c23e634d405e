/*
 * Exercises downloadFile and storeDownload against a local server process and against test servers
 * that answer slowly. The fixture points appData at a temporary document directory and a freshly
 * signed-in server, and saves the request time-out, minimum download rate and rate floor, which
 * some tests change and TearDown restores. A presenter records toasts, and a status view records
 * the progress texts a download reports to its window. Subclasses can pass extra arguments to the
 * server process, as RateLimitedTest does to make downloads answer 429.
 */
#include "../logcapture.h"
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "dripserver.h"
#include "net/download.h"
#include "net/httprequest.h"
#include "net/presenter.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A chart window as downloads see it: the status texts it was given.
class StatusWindow
    : public QObject
    , public DownloadStatusView {
    Q_OBJECT
    Q_INTERFACES(DownloadStatusView)

public:
    void setStatusText(const QString &text) override { mTexts << text; }

    QStringList mTexts;
};

// Remembers the toasts instead of showing them.
class ToastLog : public Presenter {
public:
    void showToast(QString text, int) override { mToasts << text; }

    QCoro::Task<int> showDialog(QString, QString, QStringList) override { co_return -1; }

    void openUrl(QUrl) override {}

    QStringList mToasts;
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mSaved = appData.mServer;
        appData.mAppDocDir = mDir.path();
        appData.mTick = 1000;
        // A rate-limit tick 1060 ticks behind the clock keeps any 429 hold from applying;
        // RateLimitedTest shows a hold lasts 60 ticks.
        appData.mRateLimitTick = -60;
        mSavedTimeout = defaultRequestTimeout();
        mSavedRate = minDownloadRate();
        mSavedFloor = downloadRateFloor();
        installPresenter(mToasts);
        // The server is started with the subclass's arguments, so extraArguments must not depend
        // on anything set later in SetUp.
        ASSERT_TRUE(mServer.start(extraArguments()));
        appData.mServer = host(mServer);
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
    }

    void TearDown() override {
        setDefaultRequestTimeout(mSavedTimeout);
        setMinDownloadRate(mSavedRate);
        setDownloadRateFloor(mSavedFloor);
        installPresenter({});
        appData.mServer = mSaved;
        appData.mRelayList.clear();
        appData.mToken.clear();
        appData.mAppDocDir.clear();
    }

    virtual QStringList extraArguments() { return {}; }

    static QString host(const ServerProcess &server) { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    // Runs the download coroutine to completion on the test thread and returns its bool, which the
    // tests read as whether a file was stored.
    static bool download(const char *dir, const char *name, DownloadOptions options = {}) {
        return QCoro::waitFor(downloadFile(QString::fromLatin1(dir), QString::fromLatin1(name), std::move(options)));
    }

    QString path(const QString &name) const { return mDir.filePath(name); }

    QTemporaryDir mDir;
    ServerProcess mServer;
    QString mSaved;
    // Saved values of the module-wide download settings; TearDown writes them back so later tests
    // see the defaults.
    std::chrono::milliseconds mSavedTimeout{0};
    qint64 mSavedRate = 0;
    RateFloor mSavedFloor;
    std::shared_ptr<ToastLog> mToasts = std::make_shared<ToastLog>();
};

// The leading 1 and the .gz suffix are dropped for the local name, and the progress name swaps a
// timeframe suffix for .idx: 1EURUSD.m15.gz gives EURUSD.m15 and EURUSD.idx, while symlist.gz,
// with no timeframe, gives symlist.
TEST(DownloadNames, LocalAndProgressNames) {
    EXPECT_EQ(localNameOf(QStringLiteral("1EURUSD.m15.gz")), QStringLiteral("EURUSD.m15"));
    EXPECT_EQ(progressNameOf(QStringLiteral("1EURUSD.m15.gz")), QStringLiteral("EURUSD.idx"));
    EXPECT_EQ(localNameOf(QStringLiteral("VNM.gz")), QStringLiteral("VNM"));
    EXPECT_EQ(progressNameOf(QStringLiteral("symlist.gz")), QStringLiteral("symlist"));
}

TEST_F(DownloadTest, HistoryWithProgressAndTheCompressedCopy) {
    StatusWindow window;
    DownloadOptions options;
    options.keepGz = true;
    options.window = &window;
    ASSERT_TRUE(download("data", "1EUR-USD.m15.gz", options));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("EUR-USD.m15.gz"))));
    QFile m15(path(QStringLiteral("EUR-USD.m15")));
    ASSERT_TRUE(m15.open(QIODevice::ReadOnly));
    // More than 100 bars must decode from the inflated file, so it is checked as bar data and not
    // only for existence.
    EXPECT_GT(byteToBars(m15.readAll()).size(), 100U);
    ASSERT_FALSE(window.mTexts.isEmpty());
    EXPECT_TRUE(window.mTexts.back().startsWith(QLatin1String("EUR-USD.idx "))) << window.mTexts.back().toStdString();
    EXPECT_TRUE(window.mTexts.back().endsWith(QLatin1Char('%')) || window.mTexts.back().endsWith(QLatin1Char('b')));
}

TEST_F(DownloadTest, WithoutASessionTheEndOfDayDownloadIsUsed) {
    appData.mToken.clear();
    EXPECT_TRUE(download("", "syminfo.gz")) << "the server accepts the generated token";
    // The endpoint used is found by searching the server process's log.
    EXPECT_TRUE(mServer.log().contains(QLatin1String("/downloadeod")));
}

// The first download keeps the .gz copy so its size can be read; the second passes that size in
// the options and is answered with 412.
TEST_F(DownloadTest, NothingNewerIsA412AndLeavesTheFile) {
    ASSERT_TRUE(download("", "symlist.gz", DownloadOptions{true, 0, false, {}}));
    const qint64 size = QFileInfo(path(QStringLiteral("symlist.gz"))).size();
    QFile symlist(path(QStringLiteral("symlist")));
    ASSERT_TRUE(symlist.open(QIODevice::ReadWrite));
    // Overwriting the start of the inflated file marks it, so any rewrite by the second download
    // would show.
    symlist.write("edited");
    symlist.close();
    LogCapture log;
    EXPECT_FALSE(download("", "symlist.gz", DownloadOptions{false, size, false, {}}));
    EXPECT_TRUE(log.contains("info symlist.gz already up-to-date"));
    EXPECT_FALSE(log.contains("error")) << "a normal answer, not a fault: " << log.text();
    ASSERT_TRUE(symlist.open(QIODevice::ReadOnly));
    EXPECT_TRUE(symlist.readAll().startsWith("edited")) << "the local copy is left as it was";
}

TEST_F(DownloadTest, UnsafeNamesNeverReachTheServerOrTheDisk) {
    // Each name must be refused before any request or write, with a refused file name log line;
    // among them are a parent-directory path, a slash, a name without .gz and a Windows device
    // name.
    for (const char *name : {"../escape.gz", "data/VNM.gz", "VNM", "1.gz", "1adjustment.gz", "VNM.bad.gz", "CON.gz"}) {
        LogCapture log;
        EXPECT_FALSE(download("data", name)) << name;
        EXPECT_TRUE(log.contains("refused file name")) << name;
    }
}

// storeDownload is called directly with bytes that do not inflate; the old file must stay byte for
// byte, and a valid gzip under the same name must then be stored.
TEST_F(DownloadTest, ABrokenFileKeepsTheLocalCopy) {
    QFile existing(path(QStringLiteral("VNM")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old history");
    existing.close();
    LogCapture log;
    EXPECT_FALSE(storeDownload(QStringLiteral("VNM"), QByteArray("\x1f\x8b not really gzip"), false));
    EXPECT_TRUE(log.contains("does not inflate"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old history"));
    EXPECT_TRUE(storeDownload(QStringLiteral("VNM"), gzipCompress("new"), false));
}

// Stopping the first server after listing both relays leaves the download without a response, so
// the current server moves to the second. The test signs in again on the second server before
// downloading from it.
TEST_F(DownloadTest, NoResponseMovesToAnotherRelay) {
    ServerProcess second;
    ASSERT_TRUE(second.start());
    appData.mRelayList = {host(mServer), host(second)};
    mServer.stop();
    EXPECT_FALSE(download("", "symlist.gz"));
    EXPECT_EQ(appData.mServer, host(second)) << "rule A: any relay but the silent one";
    EXPECT_TRUE(mToasts->mToasts.contains(QStringLiteral("no server response")));
    appData.mToken = QString::fromLatin1(signIn(second.port()));
    EXPECT_TRUE(download("", "symlist.gz")) << "the next download goes to the new host";
}

// A gzip file that arrives a byte every 50 ms: the download ends at its deadline, the time-out
// plus the announced size at the slowest rate allowed, and is then treated as a time-out.
TEST_F(DownloadTest, ADrippingDownloadEndsAtItsDeadline) {
    const QByteArray gzip = gzipCompress("a history file that arrives one byte at a time");
    DripServer server(gzip, std::chrono::milliseconds(50));
    ASSERT_TRUE(server.start());
    appData.mServer = server.host();
    setDefaultRequestTimeout(std::chrono::milliseconds(300));
    setMinDownloadRate(gzip.size() * 5); // the announced size adds 200 ms
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(download("data", "VNM.gz"));
    // Time is measured from before the call: 300 ms time-out plus 200 ms for the size gives 500
    // ms, while the drip at a byte per 50 ms would need a full second for even 20 bytes.
    EXPECT_GE(clock.elapsed(), 500) << "never before the deadline";
    EXPECT_TRUE(log.contains("deadline of 0.5 s passed")) << log.text();
    // A download that ends early writes nothing under the local name.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("VNM"))));
    EXPECT_TRUE(mToasts->mToasts.contains(QStringLiteral("no server response")));
}

// A server that announces 1 MB and then drips a byte every 50 ms would hold the download for the
// whole deadline its size allows (here 5 s + 64 s); its average rate ends it after the grace, and
// the download fails as one that had no response.
TEST_F(DownloadTest, ADrippingDownloadEndsByItsMinimumRate) {
    DripServer server(QByteArray(qsizetype{1} << 20, 'x'), std::chrono::milliseconds(50));
    ASSERT_TRUE(server.start());
    appData.mServer = server.host();
    setDefaultRequestTimeout(std::chrono::seconds(5));
    // A byte every 50 ms is 20 bytes/s, far below the 1024 bytes/s floor, so once the 400 ms grace
    // has passed the average-rate check ends the download, long before the 5 s time-out.
    setDownloadRateFloor({1024, std::chrono::milliseconds(400)});
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(download("data", "VNM.gz"));
    EXPECT_GE(clock.elapsed(), 400) << "never within the grace";
    EXPECT_TRUE(log.contains("average rate below 1024 bytes/s")) << log.text();
    EXPECT_FALSE(log.contains("deadline of")) << log.text();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("VNM"))));
    EXPECT_TRUE(mToasts->mToasts.contains(QStringLiteral("no server response")));
}

class RateLimitedTest : public DownloadTest {
protected:
    QStringList extraArguments() override { return {QStringLiteral("--download-429")}; }
};

// The first 429 sets the rate-limit tick to the current tick and gives one toast.
TEST_F(RateLimitedTest, A429HoldsEveryDownloadForSixtyTicks) {
    EXPECT_FALSE(download("", "symlist.gz"));
    EXPECT_EQ(appData.mRateLimitTick, appData.mTick);
    ASSERT_EQ(mToasts->mToasts.size(), 1);

    // 59 ticks later a history download is still held, and its toast ends with the 1 s left; a
    // fifteen-minute download is held too, without a toast.
    appData.mTick += 59;
    EXPECT_FALSE(download("data", "VNM.gz"));
    EXPECT_EQ(mToasts->mToasts.size(), 2);
    EXPECT_TRUE(mToasts->mToasts.back().endsWith(QLatin1String(" 1s"))) << mToasts->mToasts.back().toStdString();
    EXPECT_FALSE(download("data", "VNM.m15.gz"));
    EXPECT_EQ(mToasts->mToasts.size(), 2) << "fifteen-minute files wait silently";

    // At 60 ticks the hold is over, so the request goes out again and meets another 429.
    appData.mTick += 1;
    LogCapture log;
    EXPECT_FALSE(download("data", "VNM.gz")) << "asked again: the server still answers 429";
    EXPECT_TRUE(log.contains("429"));
}

} // namespace

#include "test_download.moc"
