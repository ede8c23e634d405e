#pragma once

// The one application-wide state object. Every subsystem reads and writes its members directly
// on the UI thread; there is no other registry.

#include <QString>
#include <QStringList>

class AppData {
public:
    static AppData &instance();

    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    QString mServer;         // the data host in use; empty: the configured default host
    QStringList mFxSymsName; // names of the world symbols; isFx tests membership
    QString mDeviceID;       // the device identity, empty until known
    QString mAppDocDir;      // the app folder; every local file lives directly in it; empty until known

private:
    AppData() = default;
};

extern AppData &appData;

// Whether a symbol is a world symbol (traded around the clock) rather than a Vietnamese one.
bool isFx(const QString &name);
