/*
 * Gives a test its own D-Bus session bus and a small notification service on it. SessionBus starts
 * dbus-daemon in the foreground and takes the bus address from the first line the daemon prints.
 * It stops the daemon with SIGTERM when destroyed, and connect opens named connections to that
 * address. NotificationListener registers as the notification service on such a connection and
 * records every Notify call. Its click sends the ActionInvoked signal that a user's click would.
 * The bus must exist before a listener connects to it.
 */
#pragma once

// A session bus of the test's own (Debian's dbus-daemon, ended with the test) and a small
// notification service on it that records what the program shows and can click it.

#include "platform/childprocess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <signal.h>

class SessionBus {
public:
    SessionBus() {
        endWithParent(mDaemon);
        mDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        // If the daemon does not start, or prints nothing within 5 s, mAddress stays empty.
        if (mDaemon.waitForStarted(5000) && mDaemon.waitForReadyRead(5000)) {
            mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
        }
    }

    ~SessionBus() {
        // processId is 0 when the daemon never started or has already ended, so only a running
        // daemon is signalled.
        if (mDaemon.processId() > 0) {
            ::kill(static_cast<pid_t>(mDaemon.processId()), SIGTERM);
            mDaemon.waitForFinished(5000);
        }
    }

    // The object owns the daemon process, so copies are not allowed.
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    [[nodiscard]] QString address() const { return mAddress; }

    [[nodiscard]] QDBusConnection connect(const QString &name) const {
        return QDBusConnection::connectToBus(mAddress, name);
    }

private:
    QProcess mDaemon;
    QString mAddress;
};

class NotificationListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationListener(QDBusConnection bus)
        : mBus(std::move(bus)) {
        // mRegistered is true only when both the service name and the object were registered.
        // ExportScriptableSlots exports only the Q_SCRIPTABLE Notify.
        mRegistered = mBus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
                      mBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                          QDBusConnection::ExportScriptableSlots);
    }

    // Clicks notification id as a user does (its default action).
    void click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        // The signal's arguments are the notification id and the action key "default".
        signal << id << QStringLiteral("default");
        mBus.send(signal);
    }

    bool mRegistered = false;
    QStringList mSummaries;
    QStringList mBodies;
    QStringList mActions;

public Q_SLOTS:

    Q_SCRIPTABLE uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                             const QStringList &actions, const QVariantMap &, int) {
        mSummaries << summary;
        mBodies << body;
        // Actions are replaced, not appended, so only the latest notification's actions are kept.
        mActions = actions;
        // The returned id is the count of notifications so far: the first is 1, the second 2, and
        // these are the ids click takes.
        return static_cast<uint>(mSummaries.size());
    }

private:
    QDBusConnection mBus;
};
