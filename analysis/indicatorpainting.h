#pragma once

// What the indicators share when they paint themselves: the number format of every label, the
// crossing point of two segments, the label metrics, the vertical scales and the batching of line
// segments into polylines.

#include "analysis/series.h"

#include <QPointF>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;
class QRectF;

// "#,##0.###" in the English (United States) convention, with at most 4 fraction digits below 10,
// 3 below 1000 and 2 from there on; trailing zeros are dropped. No value gives the empty text.
QString formatLabel(std::optional<double> value);

// A number with at most maxFractionDigits fraction digits (none forced), a point as the decimal
// mark and a comma between thousands: "#,##0.##..." in the English (United States) convention.
QString formatDecimal(double value, int maxFractionDigits);

// formatLabel, with fraction digits dropped while the text is wider than maxWidth: the label column
// is as wide as "300000", so 26,494.12 is shown as 26,494 rather than cut off at the edge.
QString fitLabel(double value, double maxWidth, const QFontMetricsF &metrics);

// The crossing of segment A from (x1, yA1) to (x2, yA2) with segment B from (x1, yB1) to (x2, yB2),
// or (-1, 0) when they do not cross between x1 and x2 (parallel segments never cross).
QPointF GetCrossPt(double x1, double x2, double yA1, double yA2, double yB1, double yB2);

// The label column width and the label row height: "300000" laid out at the label size, measured
// once per run and kept in the application state (mWLabel, mHLabel).
struct LabelMetrics {
    double width = 0.0;
    double height = 0.0;
};

LabelMetrics labelMetrics();

// A line one logical pixel wide along an axis, from (x, y0) to (x, y1) or from (x0, y) to (x1, y),
// filled as a rectangle: a fill writes row by row, where the painter's line drawing visits a
// vertical line pixel by pixel. The line covers the pixel column (row) right of (below) x (y).
void verticalLine(QPainter &canvas, double x, double y0, double y1, QRgb colour);
void horizontalLine(QPainter &canvas, double x0, double x1, double y, QRgb colour);
// A dotted line one pixel wide, over the pixels a solid line from the same ends would fill.
void dottedLine(QPainter &canvas, QPointF from, QPointF to, QRgb colour);

// Paints text with the top left of its layout at topLeft, in the painter's font and pen.
void drawTextAt(QPainter &canvas, QPointF topLeft, const QString &text);

// A vertical value scale: lo at the bottom edge, hi at the top edge.
struct ValueScale {
    double top = 0.0;
    double bottom = 0.0;
    double lo = 0.0;
    double hi = 0.0;
    bool log = false; // values map by their logarithm (a chart's logarithmic price scale)

    [[nodiscard]] double y(double value) const {
        return bottom - (along(value) - along(lo)) * (bottom - top) / (along(hi) - along(lo));
    }

    // The value at height y (the inverse of y()).
    [[nodiscard]] double valueAt(double yPos) const {
        const double at = along(hi) - (yPos - top) / ((bottom - top) / (along(hi) - along(lo)));
        return log ? std::exp(at) : at;
    }

private:
    [[nodiscard]] double along(double value) const { return log ? std::log(std::max(value, lo)) : value; }
};

// The price scale an overlay is handed: fMin at the bottom of rect, fMax at its top, by the
// logarithm on a logarithmic chart; none while the painter gives no range.
std::optional<ValueScale> overlayScale(const QRectF &rect, double fMin, double fMax, bool log = false);

// The visible bars of a series: bar index first + i for i = 0 ... count - 1, count reduced to what
// the series holds.
struct VisibleBars {
    int64_t first = 0;
    int count = 0;
};

VisibleBars visibleBars(int64_t drawBarIdx, int count, size_t length);

// The range of the filled slots of the series over the visible bars from bar index `from` on;
// (largest double, lowest double) when there are none.
std::pair<double, double> visibleRange(const VisibleBars &visible, size_t from,
                                       std::initializer_list<const Series *> series);

// Line segments collected into polylines: a segment that starts where the last one ended extends
// the current polyline, so a line over the visible bars is stroked in one call.
class SegmentPath {
public:
    void add(QPointF from, QPointF to);

    [[nodiscard]] bool empty() const { return mPoints.empty(); }

    // Strokes what was collected and starts afresh.
    void stroke(QPainter &canvas, QRgb colour, double width);

private:
    std::vector<QPointF> mPoints;
    std::vector<size_t> mRunStarts; // index in mPoints where each polyline begins
};
