#pragma once

// A page laid over the home page holds the focus while it is shown. Left to Qt, hiding it passes
// the focus on to the next widget that takes focus, a chart's symbol box, which then opens its
// symbol suggestions unasked. Pages hand the focus to their host instead.

class QWidget;

// From now on, whenever the page hides while the focus is inside it, its parent takes the focus
// first, so Qt has nothing to pass on.
void returnFocusToHost(QWidget *page);
