#pragma once

// The trades list, the analytics list and the analytics detail as pages over the home page: their
// openers in the page seam and the detail opened after an analytics alert. Their keys are in the
// shortcut table (app/shortcuts.h).

class QWidget;

// Pages cover host (the home page) and follow its size.
void installSignalPages(QWidget &host);
