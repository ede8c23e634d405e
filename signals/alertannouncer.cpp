/*
 * Turns the alert book's firings into a banner, a beep and a desktop notification, and connects
 * the book to the charts and the drawn lines. installPriceAlerts sets the book's keep-live hook
 * before load, so the sync inside load can already hold symbols; it then creates the announcer,
 * connects the book's fired and changed signals, and installs the chart hooks and the line hooks.
 * The line hooks share one LineLevels object, which each lambda captures. A click on a
 * notification runs openFiring as a detached coroutine that raises the window and asks a chart to
 * show the firing's bar.
 */
#include "signals/alertannouncer.h"

#include "chart/alertmarks.h"
#include "chart/linelevels.h"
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

#include <memory>

namespace {

// A signal mark of any kind but buy (2) and warning (128) is painted as an alert.
constexpr int ALERT_MARK_KIND = 1;

// Works on the top-level window of home. A null home, which is what mHome holds once the widget is
// destroyed, does nothing. A minimized window is restored first, so the raise and activate act on
// a shown window.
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

// Connected to the book's changed signal, so alert marks on every open chart follow each add,
// edit, removal or switch-off. Before the window controller exists there is nothing to redraw.
void redrawCharts() {
    if (appData.mMdiController == nullptr) {
        return;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        window->redraw();
    }
}

// A line alert's bell sits where its line meets the chart's newest bar; one whose line is gone or
// does not reach that bar shows none.
std::vector<AlertMark> chartMarks(LineLevels &lines, const QString &symbol, int tf) {
    // Expired alerts and other symbols' alerts get no mark, while disabled ones still do and carry
    // their enabled flag. A price alert is marked at its stored price; a line alert is marked at
    // its line's level for the chart's timeframe, or not at all when levelNow has none.
    std::vector<AlertMark> marks;
    const QDateTime now = QDateTime::currentDateTime();
    for (const PriceAlert &alert : alertBook().alerts()) {
        if (alert.mSymbol != symbol || alert.expiredAt(now)) {
            continue;
        }
        if (!alert.isLineAlert()) {
            marks.push_back(AlertMark{alert.mId, alert.mPrice, alert.mEnabled, false});
        } else if (const auto level = lines.levelNow(symbol, alert.mDrawing, tf)) {
            marks.push_back(AlertMark{alert.mId, *level, alert.mEnabled, true});
        }
    }
    return marks;
}

// Every hook captures the shared pointer, so the LineLevels lives as long as any installed hook
// holds it. onChanged leads to linesChanged, so a deleted line lets its symbol go at the next
// sync. The book asks for a level with the alert's own timeframe, not the chart's.
void installLineLevels(const std::shared_ptr<LineLevels> &lines) {
    lines->onChanged = [] { alertBook().linesChanged(); };
    alertBook().setLineLevel([lines](const PriceAlert &alert, int64_t dateTime) {
        return lines->levelAt(alert.mSymbol, alert.mDrawing, alert.mTf, dateTime);
    });
    alertBook().setLineExists(
        [lines](const PriceAlert &alert) { return lines->exists(alert.mSymbol, alert.mDrawing); });
    chartAlertHooks().marks = [lines](const QString &symbol, int tf) { return chartMarks(*lines, symbol, tf); };
    // A line alert gets no price here; AlertBook::add gives it its id and creation time.
    chartAlertHooks().addOnLine = [](const QString &symbol, int tf, uint64_t drawing) {
        PriceAlert alert;
        alert.mSymbol = symbol;
        alert.mDrawing = drawingRef(drawing);
        alert.mTf = tf;
        alertBook().add(alert);
    };
}

// These hooks never give the alert an id: the book assigns one in add.
void installChartAlertHooks() {
    chartAlertHooks().add = [](const QString &symbol, int tf, double price) {
        PriceAlert alert;
        alert.mSymbol = symbol;
        alert.mPrice = price;
        alert.mTf = tf;
        alertBook().add(alert);
    };
    chartAlertHooks().move = [](int id, double price) {
        // Only a plain price alert can be dragged, because a line alert follows its drawing. An
        // unknown id or a price of zero or below changes nothing.
        if (auto alert = alertBook().find(id); alert && !alert->isLineAlert() && price > 0) {
            alert->mPrice = price;
            alertBook().update(*alert);
        }
    };
}

} // namespace

// Parented to home, so the announcer goes with it, while mHome is a QPointer so a late click sees
// null instead of a dead widget.
AlertAnnouncer::AlertAnnouncer(QWidget *home, QDBusConnection bus)
    : QObject(home)
    , mHome(home)
    , mNotifier(new DesktopNotifier(std::move(bus), this)) {
    connect(mNotifier, &DesktopNotifier::activated, this, [this](const AlertFiring &firing) {
        startDetached(openFiring(mHome, firing), QStringLiteral("openFiring"));
    });
}

// Both texts come from the firing alone, so the banner, the notification and the log show the same
// words.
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
    // Set before load: load's sync returns early while no keep-live hook is set, so the order
    // decides whether the loaded alerts' symbols are held.
    alertBook().setKeepLive(
        [](const QString &symbol) { return symbolWatch().keepLive(symbol, QStringLiteral("price alerts")); });
    alertBook().load();
    auto *announcer = new AlertAnnouncer(home, std::move(bus));
    QObject::connect(&alertBook(), &AlertBook::fired, announcer, &AlertAnnouncer::announce);
    QObject::connect(&alertBook(), &AlertBook::changed, announcer, redrawCharts);
    installChartAlertHooks();
    // Fresh for each book that loads: the drawings it holds belong to this app folder.
    installLineLevels(std::make_shared<LineLevels>());
    // Every live update of any symbol reaches the book, which keeps only the symbols it has alerts
    // for.
    installLiveBarListener([](const QString &name, std::span<const Bar> bars) { alertBook().onLiveBars(name, bars); });
}

// The firing is taken by value so it stays valid across the co_await.
QCoro::Task<> openFiring(QWidget *home, AlertFiring firing) {
    bringToFront(home);
    spdlog::info("opening the chart of price alert {} at {}", firing.mAlertId, firing.mBar);
    // When no chart can show the mark, the failure is only logged and the window stays raised.
    if (!co_await showMarkOnChart(firing.mSymbol, timeframeCode(firing.mTf), firing.mBar, ALERT_MARK_KIND)) {
        spdlog::info("price alert {}: no chart window to show it", firing.mAlertId);
    }
}
