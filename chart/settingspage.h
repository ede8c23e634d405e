#pragma once

// A page laid over the whole home page: a title bar with a back button, and below it a scrolling
// list of rows separated by black dividers. The back button or Escape closes it; a page is deleted
// when it closes.

#include "chart/uipalette.h"

#include <QFont>
#include <QRgb>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The text styles of the settings pages.
QFont entryFont();   // entries: size 18, bold (Tone::Entry)
QFont sectionFont(); // section titles: size 20, bold (Tone::Section)
QFont greyFont();    // size 18, bold (Tone::Muted)

// A label in the font and tone given, as the pages write their texts.
QLabel *styledLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent);

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    // Covers host and follows its size.
    SettingsPage(const QString &title, QWidget *host);

    // Runs once when the page closes, before it is deleted.
    std::function<void()> onClosed;

    [[nodiscard]] QToolButton *backButton() const { return mBack; }

protected:
    // Appends a row, with a divider above every row but the first.
    void addRow(QWidget *row);

    // Removes every row.
    void clearRows();

    // A widget between the title bar and the list that stays while the list scrolls.
    void setHeader(QWidget *header);

    // Scrolls the list so that the row stands at its top.
    void scrollToRow(const QWidget *row);

    // A page of text rather than a list leaves the dividers out.
    void setDividers(bool shown) { mDividers = shown; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *mBack = nullptr;
    QVBoxLayout *mRows = nullptr;
    QScrollArea *mScroll = nullptr;
    bool mClosed = false;
    bool mDividers = true;
};

// A row of the list: a label at the left and, when given, a control at the right.
QWidget *labelRow(const QString &text, const QFont &font, Tone tone, QWidget *control, int inset = 16);
