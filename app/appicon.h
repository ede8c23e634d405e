#pragma once

// How the desktop knows the running program: the name of its desktop entry (the entry's file name
// without ".desktop", as the package installs it) and the window icon.

inline constexpr const char *DESKTOP_ID = "app.tessaro.Tessaro";

// Gives every window of the program the packaged icon.
void useAppIcon();
