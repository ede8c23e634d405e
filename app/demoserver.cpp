/*
 * Starts the development data server for a demo run and works out its arguments. launch finds the
 * program, creates the cache folder and sends the server's error output to a log there. It then
 * starts the server on port 0 and waits for the first line the server prints, which must be the
 * port it got; mHost then holds the loopback address with that port. sessionClock and
 * demoServerArguments choose a --now value that puts the demo market inside a session, and the
 * destructor stops the process.
 */
#include "demoserver.h"

#include "app/settings.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "platform/childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString SERVER_NAME = QStringLiteral("tessaro-devserver");
constexpr int VIETNAM_OFFSET_SECONDS = 7 * 3600;
// A first start generates a year of sample data (a few seconds); a slow disk may take longer.
constexpr int PORT_WAIT_MS = 120000;
constexpr int STOP_WAIT_MS = 5000;

QString cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

// Qt numbers days from Monday 1 to Sunday 7, so Saturday and Sunday are out. The time is packed as
// hour*100+minute: 11:29 becomes 1129 and is inside, 11:30 becomes 1130 and is outside, and the
// afternoon runs from 1300 up to 1428.
bool inSession(const QDateTime &vietnam) {
    if (vietnam.date().dayOfWeek() > Qt::Friday) {
        return false;
    }
    const int hm = vietnam.time().hour() * 100 + vietnam.time().minute();
    return (hm >= 900 && hm < 1130) || (hm >= 1300 && hm < 1429);
}

} // namespace

QString devServerProgram() {
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + SERVER_NAME);
    if (beside.isFile() && beside.isExecutable()) {
        return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(SERVER_NAME);
}

std::optional<QString> sessionClock(const QDateTime &utc) {
    // The UTC time moved seven hours is read as Vietnam's wall clock. toUTC comes first, so an
    // input given in local time gives the same result.
    const QDateTime vietnam = utc.toUTC().addSecs(VIETNAM_OFFSET_SECONDS);
    if (inSession(vietnam)) {
        return std::nullopt;
    }
    const int weekday = vietnam.date().dayOfWeek();
    // Saturday (6) steps back one day and Sunday (7) two, to Friday, while a weekday outside the
    // session keeps its own date. Example: Saturday 12:00 UTC is Saturday 19:00 in Vietnam, so the
    // value is Friday's date followed by 1000.
    const int back = weekday > Qt::Friday ? weekday - Qt::Friday : 0;
    return vietnam.date().addDays(-back).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("1000");
}

QStringList demoServerArguments(const QString &dataDir, const QString &clock, const QDateTime &utc) {
    // Port 0 leaves the choice of a free port to the server, and launch reads the port it chose
    // from its output.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dataDir,
                          QStringLiteral("--demo")};
    // "real" passes no --now, so the server keeps its own clock. Empty asks sessionClock, which
    // may also give none, and any other text is passed on unchanged.
    if (clock == QLatin1String("real")) {
        return arguments;
    }
    const std::optional<QString> now = clock.isEmpty() ? sessionClock(utc) : std::optional<QString>(clock);
    if (now) {
        arguments << QStringLiteral("--now") << *now;
    }
    return arguments;
}

void useDemoFolders(StartOptions &options) {
    const QString cache = cacheFolder();
    if (options.dataDir.isEmpty()) {
        options.dataDir = cache + QStringLiteral("/demo");
    }
    if (options.settingsFile.isEmpty()) {
        options.settingsFile = cache + QStringLiteral("/demo.ini");
    }
}

void storeDemoUserId() {
    const std::unique_ptr<QSettings> store = openPreferences();
    // An id already stored is kept; only a missing one is set to 1 and written at once.
    if (!store->contains(QStringLiteral("userId"))) {
        store->setValue(QStringLiteral("userId"), QStringLiteral("1"));
        store->sync();
    }
    if (store->status() != QSettings::NoError) {
        spdlog::error("demo: the user id could not be stored");
    }
}

DemoServer::~DemoServer() {
    // terminate asks the server to end, and it is killed only when it is still running after
    // STOP_WAIT_MS. The second wait gives the kill time to take effect before mProcess is
    // destroyed.
    if (mProcess.state() == QProcess::NotRunning) {
        return;
    }
    mProcess.terminate();
    if (!mProcess.waitForFinished(STOP_WAIT_MS)) {
        spdlog::error("demo: the data server did not stop, killed");
        mProcess.kill();
        mProcess.waitForFinished(STOP_WAIT_MS);
    }
}

// Exceptions from launch become a logged false, so the caller only has to check the result.
bool DemoServer::start(const QString &clock) {
    try {
        return launch(clock);
    } catch (const std::exception &error) {
        spdlog::error("demo: {}", error.what());
        return false;
    }
}

bool DemoServer::launch(const QString &clock) {
    const QString program = devServerProgram();
    if (program.isEmpty()) {
        spdlog::error("demo: no {} beside the program nor on the PATH", SERVER_NAME);
        return false;
    }
    const QString cache = cacheFolder();
    const QString log = cache + QStringLiteral("/devserver.log");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(cache)) {
        spdlog::error("demo: the cache folder {} cannot be created", cache);
        return false;
    }
    const QStringList arguments =
        demoServerArguments(cache + QStringLiteral("/devserver"), clock, QDateTime::currentDateTimeUtc());
    spdlog::info("demo: starting {} {}", program, arguments.join(QLatin1Char(' ')));
    // Only standard error goes to the log file. Standard output stays readable here, because the
    // port is read from it below.
    mProcess.setStandardErrorFile(log);
    endWithParent(mProcess);
    mProcess.start(program, arguments);
    QElapsedTimer waited;
    waited.start();
    // Polls in 200 ms steps until a whole line is ready, the server exits or PORT_WAIT_MS passes.
    // The state check ends the wait early when the server dies while it prepares its data.
    while (!mProcess.canReadLine() && mProcess.state() != QProcess::NotRunning && waited.elapsed() < PORT_WAIT_MS) {
        mProcess.waitForReadyRead(200);
    }
    bool ok = false;
    const uint port = mProcess.readLine().trimmed().toUInt(&ok);
    // After a timeout or an early exit the line is empty and toUInt fails. A port of 0 or above
    // 65535 is refused too.
    if (!ok || port == 0 || port > 65535) {
        spdlog::error("demo: the data server gave no port; see {}", log);
        return false;
    }
    mHost = QString::fromLatin1(DEV_HOST) + QLatin1Char(':') + QString::number(port);
    spdlog::info("demo: data server {} (pid {}), log {}", mHost, mProcess.processId(), log);
    return true;
}
