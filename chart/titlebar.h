#pragma once

// The one title bar of every page, whichever layer builds the page: its height, its title's
// font and its back arrow, so that going from page to page nothing jumps.

class QAbstractButton;
class QLabel;
class QWidget;

inline constexpr int TITLE_BAR_PX = 56;

// Gives a page's bar (its row laid out already), caption and back arrow the common shape; the bar
// is styled by its name.
void shapeTitleBar(QWidget &bar, QLabel &caption, QAbstractButton &back);
