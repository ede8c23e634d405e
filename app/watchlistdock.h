#pragma once

// The desktop's watchlist panel, docked at the right edge of the main window (beside the page of
// charts, which gives up the room) and resizable by its edge; View > Watchlist shows and hides it.

class QMainWindow;

void toggleWatchlistDock(QMainWindow &window);
