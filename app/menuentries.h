#pragma once

// The entries of the master window's side menu: which ones a phone and a desktop show while
// connected and while not, in menu order.

#include <QString>

#include <vector>

enum class MenuAction {
    Account,
    SymInfo,
    Watchlist,
    Notifications,
    Trades,
    Analytics,
    Pairing,
    Connection,
    Privacy,
    Feedback,
    Share,
    About
};

struct MenuEntry {
    QString titleKey; // of the "menu" group; "Watchlist" is shown as written
    char32_t icon = 0;
    MenuAction action = MenuAction::About;

    bool operator==(const MenuEntry &other) const = default;
};

std::vector<MenuEntry> menuEntries(bool phone, bool connected);

// The title an entry shows.
QString menuTitle(const MenuEntry &entry);
