#pragma once

// The pages stacked over the home page: each covers the main window until it closes. While one
// is open the home page is not the current screen, and a sign-in that succeeds closes the top one.

#include <QCoro/QCoroTask>

class Page;
class QWidget;

// Shows the page over the host (the home page's window when none is given; a window of its own
// when there is neither) and completes when it has closed.
QCoro::Task<> pushPage(Page *page, QWidget *host = nullptr);

// The page on top, or none.
Page *topPage();

// Makes the stack answer the session's questions (is the home page current, close the top screen).
void installPageStackHooks();
