#pragma once

// --demo: the development data server beside the program, started on a free loopback port with
// its sample data in the user's cache folder, signed in to as a paired demo desktop, and stopped
// when the program ends (also when it is killed: the server ends with its parent).
//
// The demo keeps its own app folder and preference file in the cache folder too (unless --data-dir
// or --settings name others), so sample history never mixes with the real server's.

#include "app/startoptions.h"

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The server program: "tessaro-devserver" in the program's own folder, else the one on the PATH
// (the installed copy); empty when there is none.
QString devServerProgram();

// The --now value that puts the server's market clock inside a trading session: 10:00 Vietnam
// time of the latest weekday; none when the real clock already is inside one.
std::optional<QString> sessionClock(const QDateTime &utc);

// The server's arguments; clock as --demo-clock takes it (empty: inside a session).
QStringList demoServerArguments(const QString &dataDir, const QString &clock, const QDateTime &utc);

// The app folder and preference file of a demo run: the cache folder's unless given.
void useDemoFolders(StartOptions &options);

// A demo desktop signs in with a user id; one is stored when the preference store has none.
void storeDemoUserId();

class DemoServer {
public:
    DemoServer() = default;
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Stops the server (SIGTERM, then SIGKILL when it lingers).
    ~DemoServer();

    // Starts the server with its data and log in the cache folder; false when it gave no port
    // (logged, with the log's path).
    bool start(const QString &clock);

    // "127.0.0.1:PORT" once started.
    [[nodiscard]] QString host() const { return mHost; }

private:
    bool launch(const QString &clock);

    QProcess mProcess;
    QString mHost;
};
