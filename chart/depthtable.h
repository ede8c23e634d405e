#pragma once

// The floating market-depth table of a chart window: a header row and one row per depth entry,
// dragged with the pointer; its place is kept in the window's setting as fractions of the window.
// Its close button hides it for that window (the setting's depthShown; the window's context menu
// shows it again).

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class ChartWindow;
class QGridLayout;
class QLabel;
class QToolButton;

class DepthTable : public QWidget {
    Q_OBJECT

public:
    DepthTable(ChartWindow &window, QWidget *parent);

    // Shows the rows (bid volume, bid price, offer price, offer volume) at the setting's offsets.
    // The cells are kept and given the new texts: depth changes many times a second, and building
    // styled labels anew each time held the main thread. Rows no longer needed are hidden.
    void setRows(const QList<QStringList> &rows);

    [[nodiscard]] int rowCount() const { return static_cast<int>(mShown.size()); }

    // Greys the table and shows lastUpdate under it while the live connection is down (none: live
    // again), so that stale depth never looks live.
    void setStale(const std::optional<QString> &lastUpdate);

    [[nodiscard]] bool isStale() const { return mStale.has_value(); }

    // Takes the colours of the chart palette in use (live or stale), after a theme switch too.
    void restyle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    using CellRow = std::array<QLabel *, 4>;

    void place();
    void addCellRow();
    // Gives the headers the texts of the interface language; true when they changed.
    bool syncHeaders();
    [[nodiscard]] bool atDivider() const;
    void hideByUser();

    ChartWindow &mWindow;
    QGridLayout *mGrid = nullptr;
    QList<CellRow> mCells; // below the header, as many as the most rows shown so far
    QList<QStringList> mShown;
    QList<QLabel *> mHeaders;
    QLabel *mStaleLabel = nullptr;
    QToolButton *mClose = nullptr;
    std::optional<QString> mStale;
};
