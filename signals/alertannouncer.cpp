#include "signals/alertannouncer.h"

#include "chart/alertmarks.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbolwindow.h"
#include "core/windowregistry.h"
#include "net/livebarwatch.h"
#include "net/symbolwatch.h"
#include "signals/alertbook.h"
#include "signals/alerttexts.h"
#include "signals/desktopnotifier.h"
#include "signals/pushbanner.h"
#include "signals/tradeview.h"

#include <QApplication>
#include <QWidget>

#include <spdlog/spdlog.h>

namespace {

// A signal mark of any kind but buy (2) and warning (128) is painted as an alert.
constexpr int ALERT_MARK_KIND = 1;

void bringToFront(QWidget *home) {
    QWidget *window = home != nullptr ? home->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

void redrawCharts() {
    if (appData.mMdiController == nullptr) {
        return;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        window->redraw();
    }
}

std::vector<AlertMark> chartMarks(const QString &symbol) {
    std::vector<AlertMark> marks;
    const QDateTime now = QDateTime::currentDateTime();
    for (const PriceAlert &alert : alertBook().alerts()) {
        if (alert.mSymbol == symbol && !alert.isLineAlert() && !alert.expiredAt(now)) {
            marks.push_back(AlertMark{alert.mId, alert.mPrice, alert.mEnabled});
        }
    }
    return marks;
}

void installChartAlertHooks() {
    chartAlertHooks().add = [](const QString &symbol, int tf, double price) {
        PriceAlert alert;
        alert.mSymbol = symbol;
        alert.mPrice = price;
        alert.mTf = tf;
        alertBook().add(alert);
    };
    chartAlertHooks().marks = chartMarks;
    chartAlertHooks().move = [](int id, double price) {
        if (auto alert = alertBook().find(id); alert && price > 0) {
            alert->mPrice = price;
            alertBook().update(*alert);
        }
    };
}

} // namespace

AlertAnnouncer::AlertAnnouncer(QWidget *home, QDBusConnection bus)
    : QObject(home)
    , mHome(home)
    , mNotifier(new DesktopNotifier(std::move(bus), this)) {
    connect(mNotifier, &DesktopNotifier::activated, this, [this](const AlertFiring &firing) {
        startDetached(openFiring(mHome, firing), QStringLiteral("openFiring"));
    });
}

void AlertAnnouncer::announce(const AlertFiring &firing) {
    const QString title = firingTitle(firing);
    const QString body = firingBody(firing);
    // The banner's title names the chart a click on it opens, as a pushed alert's does.
    const PushData data{{QStringLiteral("title"), firing.mSymbol + u' ' + timeframeCode(firing.mTf)},
                        {QStringLiteral("body"), title}};
    showBanner(title + u'\n' + body, data);
    QApplication::beep();
    mNotifier->notify(firing, title, body);
}

void installPriceAlerts(QWidget *home, QDBusConnection bus) {
    alertBook().setKeepLive(
        [](const QString &symbol) { return symbolWatch().keepLive(symbol, QStringLiteral("price alerts")); });
    alertBook().load();
    auto *announcer = new AlertAnnouncer(home, std::move(bus));
    QObject::connect(&alertBook(), &AlertBook::fired, announcer, &AlertAnnouncer::announce);
    QObject::connect(&alertBook(), &AlertBook::changed, announcer, redrawCharts);
    installChartAlertHooks();
    installLiveBarListener([](const QString &name, std::span<const Bar> bars) { alertBook().onLiveBars(name, bars); });
}

QCoro::Task<> openFiring(QWidget *home, AlertFiring firing) {
    bringToFront(home);
    spdlog::info("opening the chart of price alert {} at {}", firing.mAlertId, firing.mBar);
    if (!co_await showMarkOnChart(firing.mSymbol, timeframeCode(firing.mTf), firing.mBar, ALERT_MARK_KIND)) {
        spdlog::info("price alert {}: no chart window to show it", firing.mAlertId);
    }
}
