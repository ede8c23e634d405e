/*
 * Turns the shortcut table into the main window's actions and, on a desktop, its menu bar.
 * installMainMenu makes one action per entry except chart keys, adds it to the window so its keys
 * work without a menu, and sorts it into its menu or the theme list. Each action goes through run,
 * which dispatches on the command to the active chart window, the window manager held in appData,
 * or the page functions. The data window panel and quitting live here too, and both set appData's
 * save flag.
 */
#include "mainmenu.h"

#include "app/chartimage.h"
#include "app/openpages.h"
#include "app/pages.h"
#include "app/settings.h"
#include "app/shortcuts.h"
#include "app/shortcutspage.h"
#include "app/watchlistdock.h"
#include "chart/chartwindow.h"
#include "chart/datawindow.h"
#include "chart/linkgroup.h"
#include "chart/mdicontroller.h"
#include "chart/replaybar.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "platform/formfactor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>

namespace {

// The manager is reached through appData and may be missing or of another type. This then returns
// null, and commands that need it do nothing.
MdiController *manager() {
    return dynamic_cast<MdiController *>(appData.mMdiController);
}

ChartWindow *activeWindow() {
    MdiController *mdi = manager();
    return mdi != nullptr ? mdi->activeWindow() : nullptr;
}

// All open pages are closed before the new one opens, so pages replace each other rather than
// stack. The open runs detached, labelled with the page's name.
void openReplacing(QMainWindow &window, const char *page) {
    closeEveryPage(window);
    startDetached(openPage(QString::fromLatin1(page)), QString::fromLatin1(page));
}

void closeActiveWindow() {
    ChartWindow *active = activeWindow();
    if (active == nullptr) {
        return;
    }
    if (active->setting.isMaster) {
        spdlog::info("the master window stays open"); // it carries the side menu
        return;
    }
    active->closeChart();
}

void showShortcuts(QMainWindow &window) {
    closeEveryPage(window);
    new ShortcutsPage(window.centralWidget());
}

void toggleFullScreen(QMainWindow &window) {
    if (window.isFullScreen()) {
        window.showNormal();
    } else {
        window.showFullScreen();
    }
}

void openMenuBar(QMainWindow &window) {
    // Makes the bar's first menu its active one, for keyboard use. A phone and an empty bar are
    // skipped.
    if (!isMobile() && !window.menuBar()->actions().isEmpty()) {
        window.menuBar()->setActiveAction(window.menuBar()->actions().front());
    }
}

// The window manager's command for entries that change the windows.
void onManager(void (MdiController::*command)()) {
    // Calls the given member, such as tile or cascade, only when a manager exists.
    if (MdiController *mdi = manager()) {
        (mdi->*command)();
    }
}

void run(QMainWindow &window, const Shortcut &shortcut) {
    ChartWindow *active = activeWindow();
    // Commands that act on a chart do nothing when no chart window is active. Page commands
    // replace whatever pages are open.
    switch (shortcut.command) {
    case Command::NewChart:
        if (active != nullptr) {
            active->newChart();
        }
        break;
    case Command::ExportImage:
        if (active != nullptr) {
            exportChartImage(window, *active);
        }
        break;
    case Command::Quit:
        quitProgram(window);
        break;
    case Command::FullScreen:
        toggleFullScreen(window);
        break;
    case Command::TradesPage:
        openReplacing(window, TRADES_PAGE);
        break;
    case Command::AnalyticsPage:
        openReplacing(window, ANALYTICS_PAGE);
        break;
    case Command::Replay:
        if (active != nullptr) {
            startReplayHere(*active);
        }
        break;
    case Command::DataWindow:
        // Toggles from the stored flag rather than from the panel's visibility, so the key and the
        // saved setting stay in step.
        setDataWindowShown(window, !appData.mDataWindowShown);
        break;
    case Command::Watchlist:
        // A phone has no room beside its charts: the key opens its watchlist page instead.
        if (isMobile()) {
            openReplacing(window, WATCHLIST_PAGE);
        } else {
            toggleWatchlistDock(window);
        }
        break;
    case Command::AlertsPage:
        openReplacing(window, ALERTS_PAGE);
        break;
    case Command::Tile:
        onManager(&MdiController::tile);
        break;
    case Command::Cascade:
        onManager(&MdiController::cascade);
        break;
    case Command::Maximise:
        // Maximise needs both an active chart and the manager.
        if (active != nullptr && manager() != nullptr) {
            manager()->toggleMaximised(*active);
        }
        break;
    case Command::CloseWindow:
        closeActiveWindow();
        break;
    case Command::NextWindow:
    case Command::PreviousWindow:
        if (MdiController *mdi = manager()) {
            // NextWindow steps forward one window and PreviousWindow back one, through the
            // manager's cycle.
            mdi->cycle(shortcut.command == Command::NextWindow ? 1 : -1);
        }
        break;
    case Command::Shortcuts:
        showShortcuts(window);
        break;
    case Command::About:
        openReplacing(window, ABOUT_PAGE);
        break;
    case Command::ChooseTheme:
        // A theme change and a timeframe change both request a settings save. The timeframe is
        // also passed to followTimeframe for the active window.
        applyTheme(shortcut.theme);
        appData.mToSaveSetting = true;
        break;
    case Command::Timeframe:
        if (active != nullptr) {
            active->setTF(shortcut.tf);
            followTimeframe(*active, shortcut.tf);
            appData.mToSaveSetting = true;
        }
        break;
    case Command::MenuBar:
        openMenuBar(window);
        break;
    case Command::ChartKey:
        // installMainMenu never makes actions for chart keys, so this case only keeps the switch
        // complete.
        break;
    }
}

QAction *commandAction(QMainWindow &window, const Shortcut &shortcut) {
    // Each action is owned by the window. The lambda captures the shortcut by value, so it keeps
    // its own copy of the command, title, theme and timeframe.
    auto *action = new QAction(shortcut.title, &window);
    action->setShortcut(shortcut.keys);
    // The window's own keys work over every page and chart, also where no menu bar shows them.
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, &window, [&window, shortcut] {
        // An exception from a command is logged and stops there, so it never reaches the Qt event
        // loop.
        try {
            run(window, shortcut);
        } catch (const std::exception &error) {
            spdlog::error("menu command {}: {}", shortcut.title, error.what());
        }
    });
    return action;
}

// The Window menu ends with one entry per open window, checked on the active one, rebuilt each
// time it opens.
void listWindows(QMenu &menu, QActionGroup &group) {
    // Previous entries are removed from the group and the menu and deleted through the event loop,
    // so each opening starts from an empty list.
    for (QAction *action : group.actions()) {
        group.removeAction(action);
        menu.removeAction(action);
        action->deleteLater();
    }
    MdiController *mdi = manager();
    if (mdi == nullptr) {
        return;
    }
    const ChartWindow *active = mdi->activeWindow();
    for (ChartWindow *chart : mdi->openingOrder()) {
        // Each entry reads "symbol timeframe". It belongs to the group, which is exclusive by
        // default, so only one entry shows a check.
        auto *entry = new QAction(chart->setting.sym + QLatin1Char(' ') + chart->setting.tf, &group);
        entry->setCheckable(true);
        entry->setChecked(chart == active);
        // The entry holds its window through a QPointer and does nothing once that window is gone.
        const QPointer<ChartWindow> target(chart);
        QObject::connect(entry, &QAction::triggered, &menu, [target] {
            if (target && manager() != nullptr) {
                manager()->activate(*target);
            }
        });
        menu.addAction(entry);
    }
}

// View > Theme: the three choices, the one in use checked (also after the settings page chose).
void addThemeMenu(QMenu &view, const QList<QAction *> &themes) {
    QMenu *menu = view.addMenu(text(u"menu", u"theme"));
    menu->setObjectName(QStringLiteral("themeMenu"));
    auto *group = new QActionGroup(menu);
    for (QAction *action : themes) {
        action->setCheckable(true);
        group->addAction(action);
        menu->addAction(action);
    }
    // The checks are refreshed from currentTheme each time the menu opens. Each action's data
    // holds its theme as an int, set in installMainMenu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [themes] {
        for (QAction *action : themes) {
            action->setChecked(action->data().toInt() == static_cast<int>(currentTheme()));
        }
    });
}

void buildMenuBar(QMainWindow &window, const std::map<MenuName, QList<QAction *>> &entries,
                  const QList<QAction *> &themes) {
    QMenuBar *bar = window.menuBar();
    // The four menus are created in this fixed order whatever the table holds, and a menu without
    // entries still appears.
    for (const MenuName name : {MenuName::File, MenuName::View, MenuName::Window, MenuName::Help}) {
        QMenu *menu = bar->addMenu(menuTitle(name));
        // Each menu's object name is "menu" followed by the enum's numeric value.
        menu->setObjectName(QStringLiteral("menu%1").arg(static_cast<int>(name)));
        const auto found = entries.find(name);
        if (found != entries.end()) {
            menu->addActions(found->second);
        }
        if (name == MenuName::View) {
            addThemeMenu(*menu, themes);
        }
        if (name == MenuName::Window) {
            menu->addSeparator();
            // The group is made once per Window menu, and listWindows refills it each time the
            // menu is about to show.
            auto *group = new QActionGroup(menu);
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, group] { listWindows(*menu, *group); });
        }
    }
}

} // namespace

void installMainMenu(QMainWindow &window) {
    std::map<MenuName, QList<QAction *>> entries;
    QList<QAction *> themes;
    for (const Shortcut &shortcut : shortcutTable()) {
        if (shortcut.command == Command::ChartKey) {
            continue; // the chart handles these itself
        }
        QAction *action = commandAction(window, shortcut);
        // Theme actions go only to the theme submenu. Other actions with MenuName::None appear in
        // no menu but still work through their keys.
        if (shortcut.command == Command::ChooseTheme) {
            action->setData(static_cast<int>(shortcut.theme));
            themes.push_back(action);
        } else if (shortcut.menu != MenuName::None) {
            entries[shortcut.menu].push_back(action);
        }
    }
    // A phone gets no menu bar, but the actions stay on the window so their keys still work; page
    // keys are installed in both cases.
    if (!isMobile()) {
        buildMenuBar(window, entries, themes);
    }
    installPageKeys(window);
}

void setDataWindowShown(QMainWindow &window, bool shown) {
    if (isMobile()) {
        return; // a phone's page has no room beside its charts
    }
    // The panel is made on first use and kept; later calls only show or hide it.
    auto *panel = window.findChild<DataWindow *>();
    if (panel == nullptr) {
        panel = new DataWindow(&window);
        window.addDockWidget(Qt::RightDockWidgetArea, panel);
        // The panel's own close button counts as the menu entry does; the panel going with the
        // main window at the quit does not.
        QObject::connect(panel->toggleViewAction(), &QAction::toggled, panel, [&window](bool visible) {
            if (window.isVisible() && appData.mDataWindowShown != visible) {
                appData.mDataWindowShown = visible;
                appData.mToSaveSetting = true;
            }
        });
    }
    // Showing or hiding fires the toggled handler, which may already record the new state. The
    // check below then finds the flag equal, so the save is requested only once either way.
    panel->setVisible(shown);
    if (appData.mDataWindowShown != shown) {
        appData.mDataWindowShown = shown;
        appData.mToSaveSetting = true;
    }
}

void quitProgram(QMainWindow &window) {
    spdlog::info("quit");
    // Everything is written: a resize or a move that set no flag is not lost at the quit.
    appData.mToSaveSetting = true;
    // A failed write is logged but does not stop the quit.
    if (!writeSettings()) {
        spdlog::error("quit: the settings could not be written");
    }
    // The window is closed before the event loop is told to end.
    window.close();
    QCoreApplication::quit();
}
