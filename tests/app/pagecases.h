#pragma once

// Every page the side menu opens, built over a host widget, for the tests that check each page
// alike (its colours in both themes, its sizes on a phone).

#include "app/aboutpage.h"
#include "app/account.h"
#include "app/connectionpage.h"
#include "app/shortcutspage.h"
#include "chart/syminfopage.h"
#include "chart/watchlistpage.h"
#include "signals/analyticslist.h"
#include "signals/notificationspage.h"
#include "signals/tradeslist.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <vector>

struct PageCase {
    const char *name;
    std::function<QWidget *(QWidget &host)> open;
    bool needsAccount = false; // the account page reads the account store the account fixture sets up
};

// The signal screens and the account page lay themselves over the home page as the page opener does.
inline QWidget *placedOverHost(QWidget *screen) {
    screen->setGeometry(screen->parentWidget()->rect());
    screen->show();
    return screen;
}

inline const std::vector<PageCase> &everyPage() {
    static const std::vector<PageCase> all{
        {"about", [](QWidget &host) { return new AboutPage(&host); }},
        {"shortcuts", [](QWidget &host) { return new ShortcutsPage(&host); }},
        {"connection", [](QWidget &host) { return new ConnectionPage(&host); }},
        {"symbol browser", [](QWidget &host) { return new SymInfo(&host); }},
        {"watchlist", [](QWidget &host) { return new WatchList(&host); }},
        {"account", [](QWidget &host) { return placedOverHost(new Account(&host)); }, true},
        {"trades",
         [](QWidget &host) { return placedOverHost(new TradesList(QDateTime::currentDateTimeUtc(), &host)); }},
        {"analytics", [](QWidget &host) { return placedOverHost(new AnalyticsList(&host)); }},
        {"notifications", [](QWidget &host) { return placedOverHost(new NotificationsPage(&host)); }},
    };
    return all;
}
