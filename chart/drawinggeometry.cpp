/*
 * Turns drawings into what the chart paints and hit-tests: DrawingMap converts anchors between
 * (bar time, price) and body pixels through bar slots and the price frame, and shapeOf builds each
 * tool's lines, labels, handles and optional area from those pixels. hitTest reuses shapeOf at
 * outline detail, without labels that need text, checking the selected drawing's handles before
 * any drawing's outline. Text sizes and font metrics are kept in static caches, as both run on
 * every mouse move.
 */
#include "drawinggeometry.h"

#include "analysis/chartpalette.h"
#include "analysis/indicatorpainting.h"
#include "core/bar.h"
#include "core/translations.h"

#include <QFontMetricsF>
#include <QHash>
#include <QStringTokenizer>

#include <algorithm>
#include <cmath>

namespace {

// A note's box and a level's label keep this much room around their text.
constexpr double LABEL_PAD = 3.0;
// Texts measured before the remembered sizes start afresh.
constexpr qsizetype MAX_MEASURED_TEXTS = 2000;

// The metrics are rebuilt only when the palette's tag font differs from the one last measured.
const QFontMetricsF &labelFontMetrics() {
    // Measured once per font: a hit-test runs on every mouse move.
    static QFont font;
    static std::optional<QFontMetricsF> metrics;
    const ChartPalette &palette = chartPalette();
    const QFont wanted = palette.textFont(palette.mTagSize);
    if (!metrics || wanted != font) {
        font = wanted;
        metrics.emplace(font);
    }
    return *metrics;
}

// The size of a text's box, remembered per text: notes are measured on every mouse move.
QSizeF textSize(const QString &text) {
    static QHash<QString, QSizeF> sizes;
    static QFont measuredWith;
    const QFontMetricsF &metrics = labelFontMetrics();
    // The cache starts afresh when the font changes or once it holds more than MAX_MEASURED_TEXTS
    // texts, so its size stays bounded.
    if ((measuredWith != chartPalette().textFont(chartPalette().mTagSize) || sizes.size() > MAX_MEASURED_TEXTS)) {
        sizes.clear();
        measuredWith = chartPalette().textFont(chartPalette().mTagSize);
    }
    const auto known = sizes.constFind(text);
    if (known != sizes.constEnd()) {
        return *known;
    }
    double width = 0.0;
    qsizetype lines = 0;
    // The box is as wide as the widest line and as tall as the line count times the line height,
    // plus padding on each side.
    for (const QStringView line : QStringTokenizer(text, QLatin1Char('\n'))) {
        width = std::max(width, metrics.horizontalAdvance(line.toString()));
        ++lines;
    }
    const QSizeF size(width + 2 * LABEL_PAD, static_cast<double>(lines) * metrics.height() + 2 * LABEL_PAD);
    sizes.insert(text, size);
    return size;
}

QRectF textBox(const QString &text, QPointF topLeft) {
    return {topLeft, textSize(text)};
}

QString priceText(double price, const PriceFrame &frame) {
    // In percent mode the label shows the scale's percentage with two decimals instead of the
    // price.
    if (frame.scale.mode == PriceMode::Percent) {
        return QString::number(frame.scale.percentOf(price), 'f', 2) + QLatin1Char('%');
    }
    return fitLabel(price, frame.labelWidth, labelFontMetrics());
}

// The line through a and b carried on to x (a and b not above one another).
QPointF atX(QPointF a, QPointF b, double x) {
    // Example: a (0,10), b (10,20), x 30 gives (30,40); b.x() equal to a.x() would divide by zero,
    // so callers check it first.
    return {x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())};
}

QLineF trendLine(const Drawing &drawing, QPointF a, QPointF b, const QRectF &area) {
    if (a.x() > b.x()) {
        std::swap(a, b);
    }
    // A line whose points share an x cannot be extended by atX and is left between its points.
    if (a.x() == b.x()) {
        return {a, b};
    }
    // min and max keep a point that already lies beyond the area's edge from being pulled back to
    // it.
    const QPointF left = drawing.extendLeft ? atX(a, b, std::min(a.x(), area.left())) : a;
    const QPointF right = drawing.extendRight ? atX(a, b, std::max(b.x(), area.right())) : b;
    return {left, right};
}

// A ray goes from its first point through its second to the edge of the area.
QLineF rayLine(QPointF a, QPointF b, const QRectF &area) {
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0.0) {
        return {a, b};
    }
    // The factor takes the end past the area wherever a lies: for a length of 10, a at (100,50)
    // and an 800 by 400 area, the end goes 135 lengths out; max keeps it at least at b.
    const double reach = (std::abs(a.x()) + std::abs(a.y()) + area.width() + area.height()) / length;
    return {a, a + d * std::max(1.0, reach)};
}

void addRectangle(DrawingShape &shape, QPointF a, QPointF b) {
    // normalized lets the two points be any opposite corners; the % 4 closes the last edge back to
    // the first corner.
    const QRectF box = QRectF(a, b).normalized();
    const QPolygonF corners({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
    for (int i = 0; i < 4; ++i) {
        shape.lines.emplace_back(corners[i], corners[(i + 1) % 4]);
    }
    shape.area = corners;
}

void addChannel(DrawingShape &shape, QPointF a, QPointF b, QPointF c) {
    // The offset is the vertical distance from the base line to the third point at its x, or from
    // the first point when the base line is vertical; the parallel is the base line shifted by it.
    const double offset = a.x() == b.x() ? c.y() - a.y() : c.y() - atX(a, b, c.x()).y();
    const QPointF shift(0.0, offset);
    shape.lines.emplace_back(a, b);
    shape.lines.emplace_back(a + shift, b + shift);
    shape.area = QPolygonF({a, b, b + shift, a + shift});
}

void addFibonacci(DrawingShape &shape, const Drawing &drawing, const DrawingMap &map, QPointF a, QPointF b,
                  ShapeDetail detail) {
    const double from = drawing.points[0].price;
    const double to = drawing.points[1].price;
    const double left = std::min(a.x(), b.x());
    const double right = std::max(a.x(), b.x());
    const PriceFrame &frame = map.frame();
    shape.lines.emplace_back(a, b);
    for (size_t i = 0; i < FIB_RATIOS.size(); ++i) {
        if ((drawing.fibLevels & (1U << i)) == 0) {
            continue;
        }
        // Ratio 0 lies at the second point and 1 at the first, extensions beyond the first: from
        // 100 to 200, 0.618 gives 200 - 100 × 0.618 = 138.2.
        const double price = to + (from - to) * FIB_RATIOS[i];
        const double y = frame.y(price);
        shape.lines.emplace_back(left, y, right, y);
        if (detail == ShapeDetail::Outline) {
            continue;
        }
        const QString label = QString::number(FIB_RATIOS[i] * 100.0, 'f', 1) + QStringLiteral("% (") +
                              priceText(price, frame) + QLatin1Char(')');
        // Just above its level at the left end, inside the retracement: nothing left of it is covered.
        const QRectF box = textBox(label, QPointF(left, y));
        shape.labels.push_back({box.translated(0.0, -box.height()), label});
    }
}

void addMeasure(DrawingShape &shape, const Drawing &drawing, const DrawingMap &map, QPointF a, QPointF b,
                ShapeDetail detail) {
    // The whole box is the area, so the measure is hit anywhere inside it.
    shape.area = QPolygonF(QRectF(a, b).normalized());
    shape.lines.emplace_back(a, b);
    if (detail == ShapeDetail::Outline) {
        return;
    }
    const QString label = measureText(drawing.points[0], drawing.points[1], map);
    const QRectF box = textBox(label, QPointF());
    // The label goes above the second point when the drag went up and below it otherwise, centred
    // between the points.
    const double top = b.y() < a.y() ? b.y() - box.height() - LABEL_PAD : b.y() + LABEL_PAD;
    shape.labels.push_back({box.translated((a.x() + b.x() - box.width()) / 2.0, top), label});
}

// Hours show whenever there are days, even zero hours; minutes always show. Example: 1505 minutes
// gives 1 day, 1 hour, 5 minutes.
QString durationText(int64_t minutes) {
    const int64_t days = minutes / 1440;
    const int64_t hours = minutes % 1440 / 60;
    QString span;
    if (days > 0) {
        span += text(u"caption", u"draw_days").arg(days) + QLatin1Char(' ');
    }
    if (days > 0 || hours > 0) {
        span += text(u"caption", u"draw_hours").arg(hours) + QLatin1Char(' ');
    }
    return span + text(u"caption", u"draw_minutes").arg(minutes % 60);
}

double segmentDistance(const QLineF &line, QPointF p) {
    const QPointF d = line.p2() - line.p1();
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    // The projection is clamped to the segment; a zero-length segment measures to its first point.
    const double t =
        lengthSquared == 0.0 ? 0.0 : std::clamp(QPointF::dotProduct(p - line.p1(), d) / lengthSquared, 0.0, 1.0);
    const QPointF nearest = line.p1() + d * t;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

bool onShape(const DrawingShape &shape, QPointF pos, bool filledArea) {
    if (std::any_of(shape.lines.begin(), shape.lines.end(),
                    [pos](const QLineF &line) { return segmentDistance(line, pos) <= HIT_DISTANCE; })) {
        return true;
    }
    if (std::any_of(shape.labels.begin(), shape.labels.end(),
                    [pos](const ShapeLabel &label) { return !label.onScale && label.box.contains(pos); })) {
        return true;
    }
    // Only a filled area counts inside; rectangles and channels are hit on their edges alone.
    return filledArea && shape.area && shape.area->containsPoint(pos, Qt::OddEvenFill);
}

} // namespace

DrawingMap::DrawingMap(const PriceFrame &frame, std::span<const Bar> bars, int tfMinutes)
    : mFrame(frame)
    , mBars(bars)
    , mTF(tfMinutes) {}

QPointF DrawingMap::pointOf(const AnchorPoint &anchor) const {
    const auto slot = static_cast<double>(slotOfTime(mBars, anchor.time, mTF) - mFrame.first);
    // wickOffset moves the point from a slot's left edge to where its bar is drawn; slotAt goes
    // back without it, by floor.
    return {mFrame.leadX + slot * mFrame.pixPerBar + mFrame.wickOffset, mFrame.y(anchor.price)};
}

int64_t DrawingMap::slotAt(double x) const {
    // The floor on pixels per bar keeps the division finite when the frame has none.
    const double pix = std::max(mFrame.pixPerBar, 1e-9);
    return mFrame.first + static_cast<int64_t>(std::floor((x - mFrame.leadX) / pix));
}

AnchorPoint DrawingMap::anchorAt(QPointF pos, bool magnet) const {
    const int64_t slot = slotAt(pos.x());
    AnchorPoint anchor{timeOfSlot(mBars, slot, mTF), mFrame.price(pos.y())};
    // The magnet snaps to the open, high, low or close nearest the pointer in pixels, only over a
    // real bar; beyond the bars the price stays where the pointer is.
    if (magnet && slot >= 0 && slot < static_cast<int64_t>(mBars.size())) {
        const Bar &bar = mBars[static_cast<size_t>(slot)];
        const std::array<double, 4> prices{bar.mOpen, bar.mHigh, bar.mLow, bar.mClose};
        anchor.price = *std::min_element(prices.begin(), prices.end(), [this, &pos](double a, double b) {
            return std::abs(mFrame.y(a) - pos.y()) < std::abs(mFrame.y(b) - pos.y());
        });
    }
    return anchor;
}

DrawingShape shapeOf(const Drawing &drawing, const DrawingMap &map, ShapeDetail detail) {
    DrawingShape shape;
    // A drawing with the wrong number of points gets an empty shape, so it is neither painted nor
    // hit.
    if (std::cmp_not_equal(drawing.points.size(), pointCount(drawing.tool))) {
        return shape;
    }
    for (const AnchorPoint &point : drawing.points) {
        // Handles are in point order; their index is the point a hit reports.
        shape.handles.push_back(map.pointOf(point));
    }
    const QRectF area = map.area();
    const std::vector<QPointF> &p = shape.handles;
    switch (drawing.tool) {
    case DrawingTool::Trend:
        shape.lines.push_back(trendLine(drawing, p[0], p[1], area));
        break;
    case DrawingTool::Ray:
        shape.lines.push_back(rayLine(p[0], p[1], area));
        break;
    case DrawingTool::Horizontal: {
        shape.lines.emplace_back(area.left(), p[0].y(), area.right(), p[0].y());
        if (detail == ShapeDetail::Outline) {
            break;
        }
        const PriceFrame &frame = map.frame();
        // The price label sits on the scale right of the area, centred on the line.
        const QRectF box(area.right(), p[0].y() - frame.labelHeight / 2.0, frame.labelWidth, frame.labelHeight);
        shape.labels.push_back({box, priceText(drawing.points[0].price, frame), true});
        break;
    }
    case DrawingTool::Vertical:
        shape.lines.emplace_back(p[0].x(), area.top(), p[0].x(), area.bottom());
        break;
    case DrawingTool::Rectangle:
        addRectangle(shape, p[0], p[1]);
        break;
    case DrawingTool::Channel:
        addChannel(shape, p[0], p[1], p[2]);
        break;
    case DrawingTool::Fibonacci:
        addFibonacci(shape, drawing, map, p[0], p[1], detail);
        break;
    case DrawingTool::Measure:
        addMeasure(shape, drawing, map, p[0], p[1], detail);
        break;
    case DrawingTool::Note:
        shape.labels.push_back({textBox(drawing.text, p[0]), drawing.text});
        break;
    }
    return shape;
}

QString measureText(const AnchorPoint &from, const AnchorPoint &to, const DrawingMap &map) {
    const double change = to.price - from.price;
    // A change from price zero shows as 0 percent instead of dividing by zero.
    const double percent = from.price != 0.0 ? change / from.price * 100.0 : 0.0;
    // Bars are counted in slots, so beyond the bars each timeframe's step counts as one; the
    // duration counts real minutes, unsigned.
    const int64_t bars =
        slotOfTime(map.bars(), to.time, map.tfMinutes()) - slotOfTime(map.bars(), from.time, map.tfMinutes());
    const QString sign = change > 0.0 ? QStringLiteral("+") : QString();
    return sign + formatLabel(change) + QStringLiteral(" (") + sign + QString::number(percent, 'f', 2) +
           QStringLiteral("%)\n") + text(u"caption", u"draw_bars").arg(bars) + QStringLiteral(", ") +
           durationText(std::abs(minuteOf(to.time) - minuteOf(from.time)));
}

std::optional<DrawingHit> hitTest(std::span<const Drawing> drawings, const DrawingMap &map, QPointF pos,
                                  uint64_t selected) {
    // The selected drawing's handles are tested first, so they take the press even where another
    // drawing lies over them.
    for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
        if (it->id != selected) {
            continue;
        }
        const DrawingShape shape = shapeOf(*it, map, ShapeDetail::Outline);
        for (size_t i = 0; i < shape.handles.size(); ++i) {
            const QPointF d = shape.handles[i] - pos;
            if (std::hypot(d.x(), d.y()) <= HANDLE_RADIUS + HIT_DISTANCE / 2.0) {
                return DrawingHit{it->id, static_cast<int>(i)};
            }
        }
    }
    // Going from the end takes the drawing painted last, on top; -1 marks a hit on the drawing as
    // a whole.
    for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
        const bool filled = it->tool == DrawingTool::Measure;
        if (onShape(shapeOf(*it, map, ShapeDetail::Outline), pos, filled)) {
            return DrawingHit{it->id, -1};
        }
    }
    return std::nullopt;
}
