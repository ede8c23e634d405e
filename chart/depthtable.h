#pragma once

// The floating market-depth table of a chart window: a header row and one row per depth entry,
// dragged with the pointer; its place is kept in the window's setting as fractions of the window.

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <array>

class ChartWindow;
class QGridLayout;
class QLabel;

class DepthTable : public QWidget {
    Q_OBJECT

public:
    DepthTable(ChartWindow &window, QWidget *parent);

    // Shows the rows (bid volume, bid price, offer price, offer volume) at the setting's offsets.
    // The cells are kept and given the new texts: depth changes many times a second, and building
    // styled labels anew each time held the main thread. Rows no longer needed are hidden.
    void setRows(const QList<QStringList> &rows);

    [[nodiscard]] int rowCount() const { return static_cast<int>(mShown.size()); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    using CellRow = std::array<QLabel *, 4>;

    void place();
    void addCellRow();

    ChartWindow &mWindow;
    QGridLayout *mGrid = nullptr;
    QList<CellRow> mCells; // below the header, as many as the most rows shown so far
    QList<QStringList> mShown;
};
