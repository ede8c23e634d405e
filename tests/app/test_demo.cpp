// The pieces of --demo that need no process: the market clock it gives the server, the server's
// arguments, and the demo's own folders.

#include "app/demoserver.h"
#include "app/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QDateTime utc(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Vietnam is seven hours ahead of UTC; the sessions are 09:00-11:30 and 13:00-14:29 on weekdays.
TEST(DemoClock, StartsInsideASessionOfTheLatestWeekday) {
    struct Case {
        const char *utc;
        std::optional<QString> now;
    };

    const std::vector<Case> cases{
        {"2024-01-05T02:00:00Z", std::nullopt},                   // Friday 09:00: the real clock
        {"2024-01-05T04:29:00Z", std::nullopt},                   // Friday 11:29
        {"2024-01-05T07:28:00Z", std::nullopt},                   // Friday 14:28
        {"2024-01-05T04:30:00Z", QStringLiteral("202401051000")}, // Friday 11:30, the lunch break
        {"2024-01-05T07:29:00Z", QStringLiteral("202401051000")}, // Friday 14:29, after the close
        {"2024-01-05T01:59:00Z", QStringLiteral("202401051000")}, // Friday 08:59
        {"2024-01-06T03:00:00Z", QStringLiteral("202401051000")}, // Saturday: back to Friday
        {"2024-01-07T03:00:00Z", QStringLiteral("202401051000")}, // Sunday: back to Friday
        {"2024-01-07T17:30:00Z", QStringLiteral("202401081000")}, // Sunday in UTC, Monday 00:30 in Vietnam
        {"2024-01-08T10:00:00Z", QStringLiteral("202401081000")}, // Monday evening
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sessionClock(utc(c.utc)), c.now) << c.utc;
    }
}

TEST(DemoClock, TheServerGetsAFreePortTheDemoSwitchAndTheClock) {
    const QDateTime saturday = utc("2024-01-06T03:00:00Z");
    const QStringList base{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                           QStringLiteral("/c/devserver"), QStringLiteral("--demo")};
    EXPECT_EQ(demoServerArguments(QStringLiteral("/c/devserver"), {}, saturday),
              base + QStringList({QStringLiteral("--now"), QStringLiteral("202401051000")}));
    EXPECT_EQ(demoServerArguments(QStringLiteral("/c/devserver"), QStringLiteral("real"), saturday), base);
    EXPECT_EQ(demoServerArguments(QStringLiteral("/c/devserver"), QStringLiteral("20240105100050"), saturday),
              base + QStringList({QStringLiteral("--now"), QStringLiteral("20240105100050")}));
}

TEST(DemoFolders, TheDemoKeepsItsFilesApartInTheCacheFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    StartOptions defaults;
    useDemoFolders(defaults);
    EXPECT_EQ(defaults.dataDir, cache + QStringLiteral("/demo"));
    EXPECT_EQ(defaults.settingsFile, cache + QStringLiteral("/demo.ini"));

    StartOptions given;
    given.dataDir = QStringLiteral("/x/app");
    given.settingsFile = QStringLiteral("/x/s.ini");
    useDemoFolders(given);
    EXPECT_EQ(given.dataDir, QStringLiteral("/x/app"));
    EXPECT_EQ(given.settingsFile, QStringLiteral("/x/s.ini"));
    QStandardPaths::setTestModeEnabled(false);
}

TEST(DemoFolders, ADemoUserIdIsStoredOnlyWhenNoneIs) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.ini"));
    setPreferencesFile(file);
    storeDemoUserId();
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("userId")), QStringLiteral("1"));
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("userId"), QStringLiteral("42"));
    storeDemoUserId();
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("userId")), QStringLiteral("42"));
    setPreferencesFile({});
}

} // namespace
