#pragma once

// The trades list, the analytics list and the analytics detail as pages over the home page: their
// openers in the page seam, the detail opened after an analytics alert, and the key shortcuts
// (Ctrl+Shift+T trades, Ctrl+Shift+A analytics) beside the side menu's entries.

class QMainWindow;
class QWidget;

// Pages cover host (the home page) and follow its size; shortcuts belong to window.
void installSignalPages(QMainWindow &window, QWidget &host);
