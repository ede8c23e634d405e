#pragma once

// Link groups: windows marked with one colour follow each other's symbol and, when the group says
// so, each other's timeframe. A window's group and the group's timeframe option live in its
// setting (every member holds the option, so a restart restores the group from any window).

#include <QString>

#include <vector>

class ChartWindow;

// Groups are 1 to LINK_GROUPS; 0 is no group.
inline constexpr int LINK_GROUPS = 5;

// The other windows of the window's group, in the window manager's order; none outside a group.
std::vector<ChartWindow *> linkedWindows(const ChartWindow &window);

// The window's group shows the symbol the window took: every other member not on it yet changes.
void followSymbol(const ChartWindow &window, const QString &name);

// The same for a timeframe code, only when the window's group links timeframes.
void followTimeframe(const ChartWindow &window, const QString &code);

// Puts the window into a group (0 leaves its group): it takes the group's timeframe option from a
// member, or starts the group without it. A group outside 0..LINK_GROUPS is refused (logged).
void joinLinkGroup(ChartWindow &window, int group);

// Sets whether the window's group links timeframes, on every member.
void linkGroupTimeframes(ChartWindow &window, bool on);
