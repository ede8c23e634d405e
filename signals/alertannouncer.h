#pragma once

// What the program does when a price alert fires: the home page's banner every time, a beep, and a
// desktop notification (or the tray's message). A click on the notification, the banner or an
// entry of the alert log brings the program to the front with the symbol's chart at the bar.

#include "signals/alertlog.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>

class DesktopNotifier;
class QWidget;

class AlertAnnouncer : public QObject {
    Q_OBJECT

public:
    AlertAnnouncer(QWidget *home, QDBusConnection bus);

    void announce(const AlertFiring &firing);

private:
    QPointer<QWidget> mHome;
    DesktopNotifier *mNotifier;
};

// Loads the alert book, hands it every live minute and announces its firings over the home page,
// through the bus (the desktop's session bus; tests give one of their own).
void installPriceAlerts(QWidget *home, QDBusConnection bus = QDBusConnection::sessionBus());

// Raises the program's window and shows the firing's bar on the front chart.
QCoro::Task<> openFiring(QWidget *home, AlertFiring firing);
