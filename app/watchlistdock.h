#pragma once

// The desktop's watchlist panel, docked at the right edge of the main window (beside the page of
// charts, which gives up the room) and resizable by its edge; View > Watchlist shows and hides it.
// Whether it is shown is stored ("watchlistPanel"), so a panel kept open is open at the next start.

class QMainWindow;

void toggleWatchlistDock(QMainWindow &window);

// Opens the panel when it was open at the end of the last run (desktops only).
void restoreWatchlistDock(QMainWindow &window);
