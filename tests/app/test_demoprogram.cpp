// tessaro --demo as a user starts it: the program starts the development server beside it with
// its data in a temporary cache folder, shows live bars from it, and leaves no server behind
// however it ends, stopped by SIGTERM or killed.

#include "../server/serverharness.h"
#include "instanceport.h"
#include "platform/childprocess.h"
#include "programclock.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The ids of the running development servers whose command line names this folder.
QList<qint64> serversUsing(const QString &folder) {
    QList<qint64> found;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.fileName().toLongLong(&isPid);
        QFile cmdline(entry.filePath() + QStringLiteral("/cmdline"));
        if (!isPid || !cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = cmdline.readAll();
        if (line.contains("tessaro-devserver") && line.contains(folder.toUtf8())) {
            found << pid;
        }
    }
    return found;
}

class DemoProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mCache.isValid()); }

    void TearDown() override {
        if (mProgram.state() != QProcess::NotRunning) {
            mProgram.kill();
            mProgram.waitForFinished(WAIT_MS);
        }
        // A server left behind by a failed case is ended by its own id.
        for (const qint64 pid : serversUsing(mCache.path())) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    [[nodiscard]] QString demoFolder() const { return mCache.filePath(QStringLiteral("Tessaro/demo")); }

    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), mCache.path());
        mProgram.setProcessEnvironment(environment);
        endWithParent(mProgram);
        mProgram.start(QStringLiteral(TESSARO_BINARY),
                       {QStringLiteral("--demo"), QStringLiteral("--demo-clock"), QString::fromLatin1(CLOCK),
                        QStringLiteral("--instance-port"), QString::number(freeInstancePort())});
        ASSERT_TRUE(mProgram.waitForStarted(WAIT_MS));
    }

    [[nodiscard]] QString log() const {
        QFile file(demoFolder() + QStringLiteral("/tessaro.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    [[nodiscard]] int64_t lastMinute() const {
        QFile file(demoFolder() + QStringLiteral("/VN30F1M"));
        if (!file.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const std::vector<Record> records = decodeRecords(file.readAll());
        return records.empty() ? 0 : records.back().dateTime();
    }

    // Live minutes from the demo server reach the chart's history, as in the running-program test.
    void expectLiveChart() {
        EXPECT_TRUE(waitUntil([this] { return lastMinute() >= NEXT_MINUTE; }, 2 * WAIT_MS))
            << "last stored minute " << lastMinute() << "\n"
            << log().toStdString();
        EXPECT_TRUE(QFile::exists(demoFolder() + QStringLiteral("/VN30F1M.m15")));
        EXPECT_TRUE(log().contains(QStringLiteral("first chart painted: VN30F1M"))) << log().toStdString();
        EXPECT_EQ(serversUsing(mCache.path()).size(), 1) << "one server, in the temporary cache folder";
    }

    void expectNoServerLeft() {
        EXPECT_TRUE(waitUntil([this] { return serversUsing(mCache.path()).isEmpty(); }, WAIT_MS))
            << "servers left: " << serversUsing(mCache.path()).size();
    }

    QTemporaryDir mCache;
    QProcess mProgram;
};

TEST_F(DemoProgram, ShowsLiveBarsAndStopsItsServerWhenTerminated) {
    start();
    expectLiveChart();
    mProgram.terminate();
    ASSERT_TRUE(mProgram.waitForFinished(WAIT_MS));
    EXPECT_EQ(mProgram.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(mProgram.exitCode(), 0) << mProgram.readAllStandardError().toStdString();
    expectNoServerLeft();
}

TEST_F(DemoProgram, AKilledProgramTakesItsServerAlongAndTheNextStartReusesTheSampleData) {
    start();
    expectLiveChart();
    const QString manifest = mCache.filePath(QStringLiteral("Tessaro/devserver/data/manifest.json"));
    const QDateTime generated = QFileInfo(manifest).lastModified();
    ASSERT_TRUE(generated.isValid()) << "the sample data lies in the cache folder";
    mProgram.kill();
    ASSERT_TRUE(mProgram.waitForFinished(WAIT_MS));
    expectNoServerLeft();

    // The program's own folder goes, the server's sample data stays.
    ASSERT_TRUE(QDir(demoFolder()).removeRecursively());
    start();
    expectLiveChart();
    EXPECT_EQ(QFileInfo(manifest).lastModified(), generated) << "the cached sample data is not made again";
    mProgram.kill();
    ASSERT_TRUE(mProgram.waitForFinished(WAIT_MS));
    expectNoServerLeft();
}

} // namespace
