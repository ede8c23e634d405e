#include "watchlistdock.h"

#include "chart/watchlistpanel.h"
#include "core/logging.h"
#include "core/translations.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTableWidget>

namespace {

constexpr int START_WIDTH = 560;

QDockWidget *createDock(QMainWindow &window) {
    auto *dock = new QDockWidget(text(u"menu", u"watchlist_panel"), &window);
    dock->setObjectName(QStringLiteral("watchlistDock"));
    dock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::LeftDockWidgetArea);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    dock->setWidget(new WatchlistPanel(dock));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resizeDocks({dock}, {START_WIDTH}, Qt::Horizontal);
    return dock;
}

} // namespace

void toggleWatchlistDock(QMainWindow &window) {
    try {
        auto *dock = window.findChild<QDockWidget *>(QStringLiteral("watchlistDock"));
        if (dock == nullptr) {
            dock = createDock(window);
        } else if (dock->isVisible()) {
            dock->hide();
            return;
        }
        dock->show();
        auto *panel = static_cast<WatchlistPanel *>(dock->widget());
        panel->reload();
        panel->table()->setFocus();
    } catch (const std::exception &error) {
        spdlog::error("watchlist panel: {}", error.what());
    }
}
