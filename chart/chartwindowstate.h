#pragma once

// What a chart window remembers between two events: the symbol box's focus and suggestions, the
// crosshair, and the progress of the gesture under way.

#include <QPointF>
#include <QStringList>

struct ChartWindowState {
    bool mHasFocus = false;   // the symbol box has the keyboard focus
    QStringList mSuggestions; // names listed under the symbol box; empty: no list
    QString mLastBoxText;     // the symbol box text at the previous refresh
    bool mMenuOpen = false;   // the side menu replaces the chart body (master window)
    QPointF mTableAnchor;     // last pointer position while the depth table is dragged
    QPointF mTapPoint;        // the crosshair in body coordinates; (0, 0): none
    double mScaleAcc = 0.0;   // running mean of the pinch scale; 0 when no pinch happened
    double mLastFocalX = 0.0; // focal x of the last pan step
    double mDividerY = 0.0;   // pointer y of the divider drag
    QPointF mLastTapDown;     // where the last press began, for the watchlist menu
};
