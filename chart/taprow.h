#pragma once

// A row of a list page that reacts to a tap and, when asked, to a horizontal swipe: a title with
// an optional subtitle, an optional icon in front and an optional text at the right.

#include "chart/uipalette.h"

#include <QFont>
#include <QRgb>
#include <QWidget>

#include <functional>

class QLabel;

class TapRow : public QWidget {
    Q_OBJECT

public:
    TapRow(const QString &title, const QFont &font, Tone tone, int inset, QWidget *parent = nullptr);

    void setSubtitle(const QString &text, const QFont &font, Tone tone);
    void setTrailing(const QString &text);
    // The text at the right in a colour of the chart palette's (a quote's up or down colour).
    void setTrailing(const QString &text, QRgb colour);
    void setIcon(char32_t glyph, Tone tone);

    // Lays a colour behind the text at the right for a moment, to show that it changed.
    void flashTrailing(QRgb colour);

    // A press and release without a swipe.
    std::function<void()> onTap;
    // A horizontal drag over a third of the width, once the row has slid out and folded up;
    // without it a drag does nothing.
    std::function<void()> onSwipe;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Slides the content out to the side, folds the row up, then reports the swipe.
    void swipeAway(int to);

    QWidget *mContent = nullptr;
    QLabel *mIcon = nullptr;
    QLabel *mSubtitle = nullptr;
    QLabel *mTrailing = nullptr;
    int mInset = 0;
    QPoint mPressAt;
    int mDrag = 0; // how far a swipe has moved the content
    bool mPressed = false;
    bool mSwiped = false; // sliding out: the row takes no more gestures
};
