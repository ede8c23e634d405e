#pragma once

// Desktop notifications of fired price alerts: the desktop's notification service
// (org.freedesktop.Notifications on the session bus), or the system tray's message where no such
// service answers. A click on the notification (its default action) or on the tray message is
// handed back as activated, with the firing it announced.

#include "signals/alertlog.h"

#include <QDBusConnection>
#include <QObject>

#include <map>

class QDBusPendingCallWatcher;
class QSystemTrayIcon;

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(QDBusConnection bus, QObject *parent = nullptr);

    // Shows the firing; the title and body are the texts the user reads.
    void notify(const AlertFiring &firing, const QString &title, const QString &body);

Q_SIGNALS:
    void activated(const AlertFiring &firing);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void sent(QDBusPendingCallWatcher *watcher, const AlertFiring &firing, const QString &title, const QString &body);
    void showInTray(const AlertFiring &firing, const QString &title, const QString &body);

    QDBusConnection mBus;
    // The notifications the service still shows, by the id it gave them.
    std::map<uint, AlertFiring> mShown;
    QSystemTrayIcon *mTray = nullptr;
    AlertFiring mTrayFiring;
};
