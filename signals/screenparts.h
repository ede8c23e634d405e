#pragma once

#include "chart/uipalette.h"

// Small widgets the signal screens share: a title bar with a back button, a tappable row, a link
// text and dividers.

#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

class QHBoxLayout;

// A row that runs its action when tapped.
class TappableFrame : public QFrame {
public:
    explicit TappableFrame(std::function<void()> onTap, QWidget *parent = nullptr);

    QHBoxLayout *mLayout;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> mOnTap;
};

// A label that shows its text as it is: texts from the servers never render as markup.
QLabel *plainLabel(const QString &text);

// A title bar: a back button that closes the screen, and the title.
QWidget *titleBar(const QString &title, QWidget *screen);

// An underlined text that opens the address in the browser.
QLabel *linkLabel(const QString &text, const QString &url);

// A horizontal line: black and two pixels, or thin and grey.
QFrame *divider(bool strong);

// A text in the icon font (Material Icons), in the colour and size given.
QLabel *iconLabel(QChar glyph, Tone tone, int pixelSize);

inline constexpr QChar WARNING_GLYPH(0xE002);
inline constexpr QChar INFO_GLYPH(0xE88E);
inline constexpr QChar GLOBE_GLYPH(0xE80B);
inline constexpr QChar BACK_GLYPH(0xE5C4);
