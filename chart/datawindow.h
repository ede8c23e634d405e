#pragma once

// The data window: a side panel of the page, docked at its left or right edge, that lists for the
// active chart window's crosshair bar (the newest bar without a crosshair) the date and time, the
// prices, the volume, the change and every enabled indicator's values by name. It follows the
// crosshair and live bars: every chart window reports what it shows (ChartWindow::onShown).

#include <QDockWidget>
#include <QRgb>
#include <QString>

#include <vector>

class ChartWindow;
class QTableWidget;
struct ChartFrame;
struct ChartView;

struct DataRow {
    QString name;
    QString value;
    QRgb colour;
};

// The rows for the frame's legend bar; none without bars.
std::vector<DataRow> dataRows(const ChartView &view, const ChartFrame &frame);

class DataWindow : public QDockWidget {
    Q_OBJECT

public:
    explicit DataWindow(QWidget *parent);
    ~DataWindow() override;

    DataWindow(const DataWindow &) = delete;
    DataWindow &operator=(const DataWindow &) = delete;

    // Shows the rows of the window's chart as its body last laid it out; an empty table for none.
    void showChart(ChartWindow *window);

    [[nodiscard]] QTableWidget *table() const { return mTable; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill(const std::vector<DataRow> &rows);

    QTableWidget *mTable = nullptr;
    bool mPending = false; // a fill is scheduled for this turn of the event loop
};
