// Starts the built program as a user would, to check the rules that only hold between processes.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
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

void start(QProcess &process, QStringList arguments) {
    arguments << QStringLiteral("--settings") << settingsFile();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSARO_BINARY), arguments);
    ASSERT_TRUE(process.waitForStarted(WAIT_MS));
}

// True once a copy holds the instance port (and is still running).
bool waitUntilGuarding(QProcess &process) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < WAIT_MS && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, 56789);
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

    QProcess first;
    start(first, {QStringLiteral("--data-dir"), firstDir});
    ASSERT_TRUE(waitUntilGuarding(first)) << first.readAllStandardError().toStdString();

    QProcess second;
    start(second, {QStringLiteral("--data-dir"), secondDir});
    ASSERT_TRUE(second.waitForFinished(WAIT_MS));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("only one app instance at time"));
    EXPECT_FALSE(QDir(secondDir).exists()) << "the second copy touches no files";
    EXPECT_EQ(first.state(), QProcess::Running);

    stop(first);
    QProcess third;
    start(third, {QStringLiteral("--data-dir"), secondDir});
    EXPECT_TRUE(waitUntilGuarding(third)) << third.readAllStandardError().toStdString();
    stop(third);
}

TEST(Entry, DataDirIsCreatedAndHoldsTheLog) {
    QTemporaryDir dir;
    const QString appDir = dir.filePath(QStringLiteral("a/b/Tessaro"));
    QProcess program;
    start(program, {QStringLiteral("--data-dir"), appDir, QStringLiteral("--lang"), QStringLiteral("vi")});
    ASSERT_TRUE(waitUntilGuarding(program));
    stop(program);
    EXPECT_TRUE(QDir(appDir).exists());
    QFile log(appDir + QStringLiteral("/tessaro.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("translations: loaded vi"));
}

TEST(Entry, BadCommandLinePrintsUsageAndExitsWith2) {
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--form-factor"), QStringLiteral("tv")}}) {
        QProcess program;
        start(program, arguments);
        ASSERT_TRUE(program.waitForFinished(WAIT_MS));
        EXPECT_EQ(program.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(program.readAllStandardError().contains("--data-dir")) << "usage is printed";
    }
}

// The commit is read when the program is built, so it is the checkout's own commit, not the one
// CMake last configured at.
TEST(Entry, VersionNamesTheCommitTheProgramWasBuiltFrom) {
    QProcess program;
    start(program, {QStringLiteral("--version")});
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
