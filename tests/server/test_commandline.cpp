// The server's command line: bad values are refused with the usage, and a data folder that holds
// someone else's files is never emptied.

#include "platform/childprocess.h"
#include "serverharness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Returns -1 when the server has not exited within `WAIT_MS`; it is then killed and reaped.
// `errors`, when given, receives standard error.
int runToExit(const QStringList &arguments, QByteArray *errors = nullptr) {
    QProcess process;
    endWithParent(process);
    process.start(QStringLiteral(DEVSERVER_BINARY), arguments);
    if (!process.waitForFinished(WAIT_MS)) {
        process.kill();
        process.waitForFinished(WAIT_MS);
        return -1;
    }
    if (errors != nullptr) {
        *errors = process.readAllStandardError();
    }
    return process.exitCode();
}

TEST(ServerCommandLine, BadValuesPrintTheUsageAndExitWithTwo) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("d"));
    // In order: port out of range, port not a number, no data folder, `--now` too short, a day
    // that does not exist, zero days, an interval too small, zero burst, and an unknown option.
    const QStringList cases[] = {
        {QStringLiteral("--port"), QStringLiteral("70000"), QStringLiteral("--data-dir"), data},
        {QStringLiteral("--port"), QStringLiteral("x"), QStringLiteral("--data-dir"), data},
        {QStringLiteral("--port"), QStringLiteral("0")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--now"), QStringLiteral("2024")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--now"), QStringLiteral("202402301000")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--days"), QStringLiteral("0")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--live-interval-ms"), QStringLiteral("1")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--burst"), QStringLiteral("0")},
        {QStringLiteral("--data-dir"), data, QStringLiteral("--unknown")},
    };
    for (const QStringList &arguments : cases) {
        QByteArray errors;
        EXPECT_EQ(runToExit(arguments, &errors), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        // Standard error is taken as the usage when it mentions `--data-dir`.
        EXPECT_TRUE(errors.contains("--data-dir")) << errors.toStdString(); // the usage
    }
    // Every case is refused before anything is written, so the data folder is never created.
    EXPECT_FALSE(QFile::exists(data));
}

TEST(ServerCommandLine, AFolderOfOtherFilesIsRefusedAndKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("d/data"))));
    QFile precious(dir.filePath(QStringLiteral("d/data/precious.txt")));
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    // Exit code 1, not the usage's 2, and the foreign file must still exist afterwards.
    EXPECT_EQ(runToExit({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                         dir.filePath(QStringLiteral("d")), QStringLiteral("--days"), QStringLiteral("1")}),
              1);
    EXPECT_TRUE(QFile::exists(precious.fileName()));
}

} // namespace
