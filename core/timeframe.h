#pragma once

// Timeframes travel as a number of minutes; the codes are what the user picks from.

#include <QStringView>

#include <array>
#include <optional>

inline constexpr std::array<const char *, 11> TF_CODES{"m1", "m3", "m5", "m10", "m15", "m30",
                                                       "H1", "H2", "H4", "D1",  "W1"};

// W1 is five trading days of 1440 minutes, not a calendar week.
inline constexpr std::array<int, 11> TF_MINUTES{1, 3, 5, 10, 15, 30, 60, 120, 240, 1440, 7200};

// Minutes of a timeframe code ("W1" gives 7200), or no value for any other text.
std::optional<int> getTF(QStringView code);
