/*
 * Creates the desktop's watchlist dock on first use, then shows or hides it on each toggle and
 * writes the shown state to the preferences. At start-up, the stored state reopens it. The dock is
 * found again by its object name, so the window gets at most one. Each time the dock is shown,
 * showDock reloads the panel and focuses its table.
 */
#include "watchlistdock.h"

#include "app/settings.h"
#include "chart/watchlistpanel.h"
#include "core/logging.h"
#include "core/translations.h"
#include "platform/formfactor.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QSettings>
#include <QTableWidget>

namespace {

constexpr int START_WIDTH = 640;

QDockWidget *createDock(QMainWindow &window) {
    auto *dock = new QDockWidget(text(u"menu", u"watchlist_panel"), &window);
    dock->setObjectName(QStringLiteral("watchlistDock"));
    dock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::LeftDockWidgetArea);
    // No close button: View > Watchlist is the one switch, so the stored state always follows it.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setWidget(new WatchlistPanel(dock));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    // The new dock is given START_WIDTH pixels of the window's width, taken from the central area
    // beside it.
    window.resizeDocks({dock}, {START_WIDTH}, Qt::Horizontal);
    return dock;
}

void storeShown(bool shown) {
    const std::unique_ptr<QSettings> store = openPreferences();
    // Writes only when the stored value differs, so a toggle that changes nothing leaves the store
    // untouched.
    if (store->value(QStringLiteral("watchlistPanel")).toBool() != shown) {
        store->setValue(QStringLiteral("watchlistPanel"), shown);
    }
}

void showDock(QDockWidget &dock) {
    dock.show();
    // The cast holds because createDock always sets a WatchlistPanel as the dock's widget.
    auto *panel = static_cast<WatchlistPanel *>(dock.widget());
    panel->reload();
    panel->table()->setFocus();
}

} // namespace

void toggleWatchlistDock(QMainWindow &window) {
    try {
        auto *dock = window.findChild<QDockWidget *>(QStringLiteral("watchlistDock"));
        if (dock == nullptr) {
            dock = createDock(window);
        } else if (dock->isVisible()) {
            dock->hide();
            storeShown(false);
            return;
        }
        showDock(*dock);
        storeShown(true);
    } catch (const std::exception &error) {
        spdlog::error("watchlist panel: {}", error.what());
    }
}

void restoreWatchlistDock(QMainWindow &window) {
    try {
        // On mobile form factors, or when the stored flag is unset or false, no dock is created at
        // start-up.
        if (isMobile() || !openPreferences()->value(QStringLiteral("watchlistPanel")).toBool()) {
            return;
        }
        showDock(*createDock(window));
    } catch (const std::exception &error) {
        spdlog::error("watchlist panel: {}", error.what());
    }
}
