#pragma once

// The pages laid over the main window, of every kind: the page stack's (account, pairing), the
// signal pages, the settings pages (browser, watchlist, about, shortcuts, indicator settings) and
// the notifications page. Escape, and Backspace on a phone, leaves the page that holds the keys as
// its back button does; a page opened by a shortcut replaces the open ones instead of stacking.

#include <vector>

class QWidget;

// The open pages under root, in the order their hosts hold them (the last one on top).
std::vector<QWidget *> openPages(QWidget &root);

// Leaves the page as its back button does.
void leavePage(QWidget &page);

// Leaves every open page under root.
void closeEveryPage(QWidget &root);

// From now on Escape (and a phone's Backspace outside a text field) leaves the page in front.
void installPageKeys(QWidget &root);
