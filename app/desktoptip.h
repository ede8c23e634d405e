#pragma once

// The hint on phones that the desktop program exists, offered by the home timer now and then until
// the user has the desktop program or asks not to see it again.

#include <QCoro/QCoroTask>
#include <QDate>

#include <cstdint>

// The desktop program's download page, shown in the hint.
inline constexpr const char *DESKTOP_DOWNLOAD_SITE = "https://tessaro.app";

// Whether the home timer offers the hint at this tick.
bool desktopTipDue(int64_t tick, bool connected, int showDesktopTip, QDate today);

// Shows the hint; "don't show again" ends it for good (stored with the settings).
QCoro::Task<> showDesktopTip();
