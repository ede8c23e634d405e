#pragma once

// Where a chart's drawings lie on one paint: their anchors mapped through the painted bars and
// price scale, the lines, areas, labels and handles each tool is made of, and what lies under the
// pointer. Painting and hit-testing both read the same shape, so a click lands where the line is.

#include "chart/drawing.h"
#include "chart/priceframe.h"

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

// The mapping of (bar time, price) to the price area of one paint and back.
class DrawingMap {
public:
    DrawingMap(const PriceFrame &frame, std::span<const Bar> bars, int tfMinutes);

    [[nodiscard]] const PriceFrame &frame() const { return mFrame; }

    [[nodiscard]] std::span<const Bar> bars() const { return mBars; }

    [[nodiscard]] int tfMinutes() const { return mTF; }

    [[nodiscard]] QPointF pointOf(const AnchorPoint &anchor) const;

    [[nodiscard]] int64_t slotAt(double x) const;

    // The anchor under pos: the time of the bar slot under it, and its price or, with the magnet,
    // the open, high, low or close of that bar nearest to it on the screen.
    [[nodiscard]] AnchorPoint anchorAt(QPointF pos, bool magnet) const;

    // The price area.
    [[nodiscard]] QRectF area() const { return {0.0, 0.0, mFrame.width, mFrame.height}; }

private:
    PriceFrame mFrame;
    std::span<const Bar> mBars;
    int mTF;
};

struct ShapeLabel {
    QRectF box;
    QString text;
    bool onScale = false; // a tag on the price column, filled in the drawing's colour
};

struct DrawingShape {
    std::vector<QLineF> lines;
    std::optional<QPolygonF> area; // filled translucently (rectangle, channel, measure)
    std::vector<ShapeLabel> labels;
    std::vector<QPointF> handles; // one per anchor point
};

// What a shape is built with: everything painted, or only what the pointer can hit (lines, areas,
// a note's box), which leaves out the texts of the levels and the measure: a hit-test runs on
// every mouse move over every drawing.
enum class ShapeDetail { Painted, Outline };

DrawingShape shapeOf(const Drawing &drawing, const DrawingMap &map, ShapeDetail detail = ShapeDetail::Painted);

// The measure between two anchors: price change, its percent, bars and time between them.
QString measureText(const AnchorPoint &from, const AnchorPoint &to, const DrawingMap &map);

// What a press at pos would take: a handle of the selected drawing (point >= 0) before any line
// or area, the newest drawing first.
struct DrawingHit {
    uint64_t id = 0;
    int point = -1; // the anchor whose handle was hit, -1 for the whole drawing
};

// Pixels from a line or handle that still count as on it.
inline constexpr double HIT_DISTANCE = 5.0;
inline constexpr double HANDLE_RADIUS = 4.0;

std::optional<DrawingHit> hitTest(std::span<const Drawing> drawings, const DrawingMap &map, QPointF pos,
                                  uint64_t selected);
