#pragma once

// The floating market-depth table of a chart window: a header row and one row per depth entry,
// dragged with the pointer; its place is kept in the window's setting as fractions of the window.

#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

class ChartWindow;
class QGridLayout;

class DepthTable : public QWidget {
    Q_OBJECT

public:
    DepthTable(ChartWindow &window, QWidget *parent);

    // Shows the rows (bid volume, bid price, offer price, offer volume) at the setting's offsets.
    void setRows(const QList<QStringList> &rows);

    [[nodiscard]] int rowCount() const { return static_cast<int>(mShown.size()); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void place();

    ChartWindow &mWindow;
    QGridLayout *mGrid = nullptr;
    QList<QStringList> mShown;
};
