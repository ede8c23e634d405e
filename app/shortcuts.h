#pragma once

// Every keyboard shortcut of the program in one table: the menu bar builds its entries from it,
// the main window binds its keys from it, and the shortcuts page lists it, so the page cannot say
// what the keys do not do. The chart's own keys (moving, zooming, typing a symbol) are handled by
// the chart and listed here with them.

#include "chart/apptheme.h"

#include <QKeySequence>
#include <QString>

#include <vector>

enum class Command {
    NewChart,
    ExportImage,
    Quit,
    FullScreen,
    TradesPage,
    AnalyticsPage,
    Replay,
    DataWindow,
    Watchlist,
    AlertsPage,
    Tile,
    Cascade,
    Maximise,
    CloseWindow,
    NextWindow,
    PreviousWindow,
    Shortcuts,
    About,
    // the entry's theme, from View > Theme
    ChooseTheme,
    Timeframe, // the entry's timeframe code
    MenuBar,
    ChartKey, // handled by the active chart itself
};

enum class MenuName { None, File, View, Window, Help };

struct Shortcut {
    Command command;
    MenuName menu;
    QKeySequence keys; // empty for an entry without a key
    QString title;     // translated
    QString tf;        // the timeframe code of a Timeframe entry
    QString keyText;   // what the page shows for keys no sequence names (any letter or digit)
    // the theme of a ChooseTheme entry
    Theme theme = Theme::Light;
};

// The keys as the shortcuts page and the menus write them.
QString shortcutKeys(const Shortcut &shortcut);

// The table in menu order, then the timeframes, then the chart's keys.
std::vector<Shortcut> shortcutTable();

// The translated title of a menu.
QString menuTitle(MenuName menu);
