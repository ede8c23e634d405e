/*
 * Turns a fixed table into the side menu's entries for one form factor and one connection state.
 * Each row holds a title key per form factor, an icon glyph, the action and an offline/online flag
 * pair for each form factor. menuEntries keeps table order, and menuTitle translates the key in
 * the "menu" group, except for the watchlist, whose key is shown as written.
 */
#include "menuentries.h"

#include "core/translations.h"

#include <array>

namespace {

// Glyphs of the packaged icon font.
constexpr char32_t ACCOUNT_CIRCLE = 0xE853;
constexpr char32_t VIEW_LIST = 0xE8EF;
constexpr char32_t INFO = 0xE88E;
constexpr char32_t HEART = 0xE87D;
constexpr char32_t ALARM = 0xE855;
constexpr char32_t SHOPPING_CART = 0xE8CC;
constexpr char32_t ANALYTICS = 0xE24B;  // insert chart
constexpr char32_t QR_SCANNER = 0xE3C2; // crop free, the scanner's frame
constexpr char32_t DNS = 0xE875;
constexpr char32_t SECURITY = 0xE32A;
constexpr char32_t BUG_REPORT = 0xE868;
constexpr char32_t SHARE = 0xE80D;

// A row may carry different keys per form factor: the pairing row is "desktop_app" on a phone and
// "qr_code" on a desktop, and notifications become "alerts" on a desktop.
struct Row {
    const char *phoneKey;
    const char *desktopKey;
    char32_t icon;
    MenuAction action;
    std::array<bool, 2> phone;   // offline, online
    std::array<bool, 2> desktop; // offline, online
};

// clang-format off
constexpr std::array<Row, 12> ROWS{{
    {"account",      "account",      ACCOUNT_CIRCLE, MenuAction::Account,      {true, true},   {false, false}},
    {"syminfo",      "syminfo",      VIEW_LIST,     MenuAction::SymInfo,       {true, true},   {true, true}},
    {"Watchlist",    "Watchlist",    HEART,         MenuAction::Watchlist,     {true, true},   {true, true}},
    {"notification", "alerts",       ALARM,         MenuAction::Notifications, {false, true},  {true, true}},
    {"trades",       "trades",       SHOPPING_CART, MenuAction::Trades,        {false, true},  {false, true}},
    {"analytics",    "analytics",    ANALYTICS,     MenuAction::Analytics,     {true, true},   {true, true}},
    {"desktop_app",  "qr_code",      QR_SCANNER,    MenuAction::Pairing,       {false, true},  {true, false}},
    {"connection",   "connection",   DNS,           MenuAction::Connection,    {false, false}, {true, true}},
    {"privacy",      "privacy",      SECURITY,      MenuAction::Privacy,       {true, true},   {true, true}},
    {"suggestion",   "suggestion",   BUG_REPORT,    MenuAction::Feedback,      {true, true},   {true, true}},
    {"share",        "share",        SHARE,         MenuAction::Share,         {true, true},   {true, true}},
    {"about",        "about",        INFO,          MenuAction::About,         {true, true},   {true, true}},
}};
// clang-format on

} // namespace

std::vector<MenuEntry> menuEntries(bool phone, bool connected) {
    std::vector<MenuEntry> entries;
    // Index 0 is offline and 1 is online. For example, a connected desktop reads desktop[1], so
    // the pairing row (true, false) is dropped and the trades row (false, true) is kept.
    const size_t state = connected ? 1 : 0;
    for (const Row &row : ROWS) {
        if (phone ? row.phone.at(state) : row.desktop.at(state)) {
            entries.push_back({QString::fromLatin1(phone ? row.phoneKey : row.desktopKey), row.icon, row.action});
        }
    }
    return entries;
}

QString menuTitle(const MenuEntry &entry) {
    if (entry.action == MenuAction::Watchlist) {
        return entry.titleKey;
    }
    return text(u"menu", entry.titleKey);
}
