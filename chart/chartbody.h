#pragma once

// The body of a chart window: the chart, and over it the symbol suggestions, the "no_connection"
// notice, the wait text with its spinner, the market-depth table, the zoom buttons and the notice
// card; on the master window the side menu can take its place.
//
// A view of the window's ChartSession: it turns pointer, touchpad, touch and key events into the
// model's calls (what a tap, a hover or leaving means is the model's) and paints its frame.
// Pointer, touchpad, touch and keys all drive the same gestures: a tap sets the crosshair, a
// horizontal drag pans by whole bars (and flings on release), a vertical drag near the divider
// moves it, a two-finger pinch or Ctrl + wheel changes the zoom preset, the wheel scrolls, hovering
// moves the crosshair of every window, and the arrow, page, Home, End, +, - and Escape keys move,
// zoom and clear as in other charting programs.

#include "chart/chartalerts.h"
#include "chart/chartlayers.h"
#include "chart/viewport.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <optional>
#include <utility>

struct ChartFrame;
class ChartWindow;
class DepthTable;
class QLabel;
class QListWidget;
class QMenu;
class QToolButton;
class SideMenu;
class Symbol;

class ChartBody : public QWidget {
    Q_OBJECT

public:
    ChartBody(ChartWindow &window, QWidget *parent);

    // Shows the overlays the window's state asks for.
    void syncOverlays();

    // The chart changed (not just its crosshair): the next paint paints all of it again.
    void invalidateChart();

    // The symbol's depth changed: the table shows it at the next depth sync, so that a flood of
    // depth frames updates it once per display frame and never repaints the chart.
    void depthChanged();

    // --- the gestures, as the input of every device reaches them ---
    void tapDown(QPointF pos);
    void tapUp(QPointF pos);
    void scaleStart(double focalX);
    void scaleUpdate(double scale, double focalX);
    void scaleEnd(double velocityX);
    void verticalDragStart(double y);
    void verticalDragUpdate(double y);
    void scroll(double deltaY);
    void hover(QPointF pos);
    void exit();
    void zoomBy(int presets);
    // Ctrl + wheel: a desktop zooms continuously around the pointer, a phone by one preset.
    void wheelZoom(double x, int angle);

    // Shows the picked name: the box takes it, the keys return to the chart, a new name loads.
    void pickSuggestion(const QString &name);

    // The price scale's modes and its way back to the automatic range, for the price column's menu
    // and the chart's own.
    void addPriceScaleEntries(QMenu &menu);

    [[nodiscard]] bool flinging() const { return mFling.isActive(); }

    [[nodiscard]] QListWidget *suggestionList() const { return mSuggestList; }

    [[nodiscard]] QWidget *waitColumn() const { return mWait; }

    [[nodiscard]] QLabel *noConnection() const { return mNoConnection; }

    [[nodiscard]] DepthTable *depthTable() const { return mDepth; }

    [[nodiscard]] QWidget *zoomButtons() const { return mZoom; }

    [[nodiscard]] QLabel *noticeCard() const { return mNotice; }

    [[nodiscard]] SideMenu *sideMenu() const { return mMenu; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Drag { None, Pending, Pan, Divider, PriceScale, TimeAxis };

    void buildOverlays();
    void fillSuggestions(const QStringList &names);
    void placeOverlays();
    void logFirstChart(const Symbol &symbol);
    // The names and senses of the patterns of the mark under the pointer, as a tooltip.
    void showPatternTip(QPointF pos);
    // The indicator of the legend line at pos, whose parameters a tap there opens; none when pos
    // is on no line (or the window opens no indicator pages).
    std::optional<QString> legendIndicatorAt(QPointF pos);
    [[nodiscard]] double legendInset() const;
    void syncDepth();
    void syncZoomButtons();
    void syncNotice();
    void pointerMoved(QPointF pos, qint64 timestamp);
    void pointerReleased(QPointF pos);
    void applyStep(ViewStep step);
    void loadOlder();
    void startFling(double velocityX);
    void flingTick();
    void keyStep(int64_t bars);
    void showPriceScaleMenu(QPoint globalPos);
    [[nodiscard]] Drag dragFrom(QPointF moved) const;
    [[nodiscard]] double releaseVelocity() const;
    void userAction();
    // The frame the drawings' editing maps the pointer through.
    const ChartFrame &drawingFrame();

    ChartWindow &mWindow;
    ChartLayers mLayers;
    QListWidget *mSuggestList = nullptr;
    QLabel *mNoConnection = nullptr;
    QWidget *mWait = nullptr;
    DepthTable *mDepth = nullptr;
    QWidget *mZoom = nullptr;
    QToolButton *mZoomIn = nullptr;
    QToolButton *mZoomOut = nullptr;
    QLabel *mNotice = nullptr;
    SideMenu *mMenu = nullptr;

    ChartAlerts mAlerts;
    Drag mDrag = Drag::None;
    QPointF mPressPos;
    QPointF mDragPos;                               // where the last step of a drag on an axis was taken
    std::deque<std::pair<qint64, double>> mSamples; // (timestamp ms, x) of the recent drag steps
    double mPinchStart = 0.0;                       // finger distance when two fingers came down
    bool mOlderLoading = false;
    QTimer mFling;
    QTimer mHold; // a press held still this long opens the long-press menu
    QTimer mDepthSync;
    int mFlingStep = 0;
    int mFlingTicks = 0;
    int mFlingTaken = 0;
};
