#pragma once

// The pages the home page opens over itself (the account, the desktop pairing, the notification
// settings). Each page installs its opener when it is built; until then opening one is logged.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

inline constexpr const char *ACCOUNT_PAGE = "account";
inline constexpr const char *PAIRING_PAGE = "pairing";
inline constexpr const char *NOTIFICATIONS_PAGE = "notifications";
inline constexpr const char *TRADES_PAGE = "trades";
inline constexpr const char *ANALYTICS_PAGE = "analytics";
inline constexpr const char *ALERTS_PAGE = "alerts";
inline constexpr const char *BROWSER_PAGE = "browser";
inline constexpr const char *WATCHLIST_PAGE = "watchlist";
inline constexpr const char *ABOUT_PAGE = "about";
inline constexpr const char *CONNECTION_PAGE = "connection";

// Opens the named page; completes when it closes.
QCoro::Task<> openPage(QString name);

void installPageOpener(const QString &name, std::function<QCoro::Task<>()> opener);
