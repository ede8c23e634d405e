/*
 * Sends each fired alert to the desktop notification service over the session bus, and shows it as
 * a tray message instead when there is no bus or the Notify call fails. The reply's id is stored
 * with the firing in mShown, so a later ActionInvoked for the default action can emit activated
 * with that firing. NotificationClosed forgets the id. The tray keeps only the newest firing,
 * which a click on its message reports.
 */
#include "signals/desktopnotifier.h"

#include "core/logging.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include <spdlog/spdlog.h>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes, as the notification service names it.
const QString DEFAULT_ACTION = QStringLiteral("default");
constexpr int EXPIRE_MILLISECONDS = -1; // the service's own choice
constexpr int TRAY_MILLISECONDS = 10000;
constexpr size_t MAX_SHOWN = 50;

} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , mBus(std::move(bus)) {
    if (!mBus.isConnected()) {
        spdlog::info("desktop notifications: no session bus, the tray will show them");
        return;
    }
    mBus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    mBus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifier::notify(const AlertFiring &firing, const QString &title, const QString &body) {
    if (!mBus.isConnected()) {
        showInTray(firing, title, body);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    // Actions come as key and label pairs; this one pair makes a click on the notification's body
    // report DEFAULT_ACTION.
    const QStringList actions{DEFAULT_ACTION, title};
    // Notify takes its arguments in this order: app name, replaced id (0 asks for a new
    // notification), icon, summary, body, actions, hints and timeout.
    call << QApplication::applicationDisplayName() << uint(0) << QStringLiteral("dialog-information") << title << body
         << actions << QVariantMap() << EXPIRE_MILLISECONDS;
    // The lambda copies the firing and the texts, because sent needs them for the tray if the call
    // fails.
    auto *watcher = new QDBusPendingCallWatcher(mBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, firing, title, body](QDBusPendingCallWatcher *done) { sent(done, firing, title, body); });
}

void DesktopNotifier::sent(QDBusPendingCallWatcher *watcher, const AlertFiring &firing, const QString &title,
                           const QString &body) {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        spdlog::info("desktop notifications: {} ({}), the tray shows it", reply.error().name(),
                     printableHead(reply.error().message(), 200));
        showInTray(firing, title, body);
        return;
    }
    // std::map orders by id, so a full map drops its lowest id before the new one goes in.
    if (mShown.size() >= MAX_SHOWN) {
        mShown.erase(mShown.begin());
    }
    mShown[reply.value()] = firing;
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey) {
    const auto it = mShown.find(id);
    // Ids not recorded here (never stored, already evicted or closed) are ignored, and so is any
    // action other than the default.
    if (it == mShown.end() || actionKey != DEFAULT_ACTION) {
        return;
    }
    const AlertFiring firing = it->second;
    Q_EMIT activated(firing);
}

void DesktopNotifier::onNotificationClosed(uint id, uint) {
    mShown.erase(id);
}

void DesktopNotifier::showInTray(const AlertFiring &firing, const QString &title, const QString &body) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        spdlog::info("desktop notifications: no tray either, the banner alone shows the alert");
        return;
    }
    if (mTray == nullptr) {
        mTray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        connect(mTray, &QSystemTrayIcon::messageClicked, this, [this] { Q_EMIT activated(mTrayFiring); });
        mTray->show();
    }
    // This is overwritten on each tray message, so a click always reports the latest one.
    mTrayFiring = firing;
    mTray->showMessage(title, body, QSystemTrayIcon::Information, TRAY_MILLISECONDS);
}
