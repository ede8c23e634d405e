// Starts the built program as a user would, to check the rules that only hold between processes.

#include "instanceport.h"
#include "platform/childprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int WAIT_MS = 20000;

// Every copy started here keeps its preferences in a file of its own, never in the machine's store.
QString settingsFile() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("settings.ini"));
}

void startAsIs(QProcess &process, const QStringList &arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    endWithParent(process);
    process.start(QStringLiteral(TESSARO_BINARY), arguments);
    ASSERT_TRUE(process.waitForStarted(WAIT_MS));
}

// Each copy guards the test's own port, so that the user's copy holding the default one changes
// nothing here.
void start(QProcess &process, QStringList arguments, quint16 port) {
    arguments << QStringLiteral("--settings") << settingsFile() << QStringLiteral("--instance-port")
              << QString::number(port);
    startAsIs(process, arguments);
}

// True once a copy holds the port (and is still running).
bool waitUntilGuarding(QProcess &process, quint16 port) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WAIT_MS && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

void stop(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(WAIT_MS)) {
        process.kill();
        process.waitForFinished(WAIT_MS);
    }
}

TEST(Entry, SecondCopyEndsAndANewCopyStartsOnceTheFirstHasEnded) {
    QTemporaryDir dir;
    const QString firstDir = dir.filePath(QStringLiteral("first"));
    const QString secondDir = dir.filePath(QStringLiteral("second"));
    const quint16 port = freeInstancePort();
    ASSERT_NE(port, 0);

    QProcess first;
    start(first, {QStringLiteral("--data-dir"), firstDir}, port);
    ASSERT_TRUE(waitUntilGuarding(first, port)) << first.readAllStandardError().toStdString();

    QProcess second;
    start(second, {QStringLiteral("--data-dir"), secondDir}, port);
    ASSERT_TRUE(second.waitForFinished(WAIT_MS));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("only one app instance at time"));
    EXPECT_FALSE(QDir(secondDir).exists()) << "the second copy touches no files";
    EXPECT_EQ(first.state(), QProcess::Running);

    stop(first);
    QProcess third;
    start(third, {QStringLiteral("--data-dir"), secondDir}, port);
    EXPECT_TRUE(waitUntilGuarding(third, port)) << third.readAllStandardError().toStdString();
    stop(third);
}

TEST(Entry, DataDirIsCreatedAndHoldsTheLog) {
    QTemporaryDir dir;
    const QString appDir = dir.filePath(QStringLiteral("a/b/Tessaro"));
    const quint16 port = freeInstancePort();
    ASSERT_NE(port, 0);
    QProcess program;
    start(program, {QStringLiteral("--data-dir"), appDir, QStringLiteral("--lang"), QStringLiteral("vi")}, port);
    ASSERT_TRUE(waitUntilGuarding(program, port));
    stop(program);
    EXPECT_TRUE(QDir(appDir).exists());
    QFile log(appDir + QStringLiteral("/tessaro.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("translations: loaded vi"));
}

TEST(Entry, BadCommandLinePrintsUsageAndExitsWith2) {
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--form-factor"), QStringLiteral("tv")},
          QStringList{QStringLiteral("--instance-port"), QStringLiteral("0")}}) {
        QProcess program;
        startAsIs(program, arguments + QStringList{QStringLiteral("--settings"), settingsFile()});
        ASSERT_TRUE(program.waitForFinished(WAIT_MS));
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains("--data-dir")) << "usage is printed";
    }
}

// The user's copy holds the default port (here the test holds it, unless something already does):
// a copy started without a port of its own ends, one with its own port runs beside it.
TEST(Entry, ACopyWithAPortOfItsOwnRunsBesideTheHolderOfTheDefaultPort) {
    QTcpServer userCopy;
    userCopy.listen(QHostAddress::LocalHost, 56789);
    QTemporaryDir dir;

    QProcess defaultPort;
    startAsIs(defaultPort, {QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("default")),
                            QStringLiteral("--settings"), settingsFile()});
    ASSERT_TRUE(defaultPort.waitForFinished(WAIT_MS)) << "the default port is 56789";
    EXPECT_EQ(defaultPort.exitCode(), 0);
    EXPECT_EQ(defaultPort.readAllStandardOutput().trimmed(), QByteArray("only one app instance at time"));

    const quint16 port = freeInstancePort();
    ASSERT_NE(port, 0);
    QProcess own;
    start(own, {QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("own"))}, port);
    EXPECT_TRUE(waitUntilGuarding(own, port)) << own.readAllStandardError().toStdString();
    stop(own);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("own/tessaro.log"))));
}

// The commit is read when the program is built, so it is the checkout's own commit, not the one
// CMake last configured at.
TEST(Entry, VersionNamesTheCommitTheProgramWasBuiltFrom) {
    QProcess program;
    startAsIs(program, {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(WAIT_MS));
    EXPECT_EQ(program.exitCode(), 0);
    const QString printed = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^tessaro [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit ([0-9a-f]{12})(-dirty)?\\)$"))
            .match(printed);
    ASSERT_TRUE(match.hasMatch()) << printed.toStdString();

    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(TESSARO_SOURCE_DIR),
                                      QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    if (!git.waitForFinished(WAIT_MS) || git.exitCode() != 0) {
        GTEST_SKIP() << "the sources are not a git checkout";
    }
    EXPECT_TRUE(QString::fromLatin1(git.readAllStandardOutput()).startsWith(match.captured(1)))
        << "built from " << match.captured(1).toStdString();
}

} // namespace
