#pragma once

// The 50-pixel bar on top of a chart window: close (or, on the master window, menu) button, the
// link marker, the symbol box that grows with its text, the timeframe picker, the indicator-settings and new-chart
// buttons. Dragging the bar moves the window; a click on it raises the window.

#include <QPointF>
#include <QWidget>

class ChartWindow;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;

class ChartHeader : public QWidget {
    Q_OBJECT

public:
    ChartHeader(ChartWindow &window, QWidget *parent);

    [[nodiscard]] QLineEdit *symBox() const { return mSymBox; }

    [[nodiscard]] QComboBox *tfPicker() const { return mTf; }

    [[nodiscard]] QToolButton *leftButton() const { return mLeft; }

    [[nodiscard]] QToolButton *settingsButton() const { return mSettings; }

    [[nodiscard]] QToolButton *newChartButton() const { return mNewChart; }

    // The link marker: the colour of the window's link group; a click opens the group menu.
    [[nodiscard]] QToolButton *linkButton() const { return mLink; }

    // Shows the setting's timeframe and fits the symbol box to its text.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitSymBox();
    void onBoxEdited(const QString &text);
    bool boxKey(const QKeyEvent &event);
    void moveSuggestion(int step);
    void takeEntry();
    void showLinkMenu();

    ChartWindow &mWindow;
    QToolButton *mLeft = nullptr;
    QLineEdit *mSymBox = nullptr;
    QComboBox *mTf = nullptr;
    QToolButton *mSettings = nullptr;
    QToolButton *mNewChart = nullptr;
    QToolButton *mLink = nullptr;
    int mShownLink = -1;       // the group the marker's icon shows
    bool mShownReplay = false; // the header is painted in the replay's colour
    QPointF mLast;             // global pointer position of the last drag step
    bool mDragged = false;     // the press became a drag: its release does not raise
};

// The width of the symbol box for a text of that measured width.
int symBoxWidth(int textWidth);
