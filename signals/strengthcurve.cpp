/*
 * A widget that draws StrengthPoints as a polyline inside margins. Its x axis spans from the first
 * point's position to the last one's, and its y axis shows values from 0 to 1. Painting lays down
 * the background, the shaded top and bottom fifths, five labelled grid lines, the curve, three day
 * labels under it, and then the touched point. A press or a drag sets mTouched to the point
 * nearest the pointer's x and repaints. place and pointAt both map through plotArea, so a resize
 * moves the points and the hit test together.
 */
#include "strengthcurve.h"

#include "chart/appstyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double LEFT = 36.0;
constexpr double RIGHT = 12.0;
constexpr double TOP = 24.0;
constexpr double BOTTOM = 24.0;
constexpr int HEIGHT = 220;

} // namespace

StrengthCurve::StrengthCurve(std::vector<StrengthPoint> points, QWidget *parent)
    : QWidget(parent)
    , mPoints(std::move(points)) {
    setObjectName(QStringLiteral("strengthCurve"));
    setMinimumHeight(HEIGHT);
    // With tracking off, Qt sends move events only while a button is held, so a drag moves the
    // touched point but a plain hover does not.
    setMouseTracking(false);
}

QRectF StrengthCurve::plotArea() const {
    // Each side is at least 1 pixel, so a widget smaller than its margins still gets a valid
    // rectangle.
    return QRectF(LEFT, TOP, std::max(1.0, width() - LEFT - RIGHT), std::max(1.0, height() - TOP - BOTTOM));
}

QPointF StrengthCurve::place(const StrengthPoint &point) const {
    const QRectF area = plotArea();
    const double first = mPoints.front().position;
    // Worked example: with positions 10 to 30, a point at 20 lands halfway across, so in a
    // 300-pixel-wide area x is left + 150. The span is at least 1, so a single point does not
    // divide by zero. place must not be called while mPoints is empty.
    const double span = std::max(1.0, static_cast<double>(mPoints.back().position) - first);
    // Values outside 0..1 are drawn on the nearest edge. y grows downward, so a value of 0.75 sits
    // a quarter of the height below the top.
    const double value = std::clamp(point.value, 0.0, 1.0);
    return {area.left() + (point.position - first) / span * area.width(), area.bottom() - value * area.height()};
}

std::optional<size_t> StrengthCurve::pointAt(double x) const {
    std::optional<size_t> nearest;
    double best = 0.0;
    for (size_t i = 0; i < mPoints.size(); ++i) {
        const double distance = std::abs(place(mPoints[i]).x() - x);
        // The comparison is strict, so on a tie the earlier point wins. With no points the result
        // is empty.
        if (!nearest || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

void StrengthCurve::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const UiPalette &colours = uiPalette();
    const QColor curveColour = QColor::fromRgba(colours.mCurve);
    const QColor text = QColor::fromRgba(colours.mCurveText);
    painter.fillRect(rect(), QColor::fromRgba(colours.mBase));
    const QRectF area = plotArea();
    // The top 20% and the bottom 20% of the plot are shaded as the hot zone and the cold zone.
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), area.height() * 0.2),
                     QColor::fromRgba(colours.mHotZone));
    painter.fillRect(QRectF(area.left(), area.bottom() - area.height() * 0.2, area.width(), area.height() * 0.2),
                     QColor::fromRgba(colours.mColdZone));
    // Five lines at 0, 0.25, 0.5, 0.75 and 1, each with its value printed right-aligned in the
    // left margin.
    for (int step = 0; step <= 4; ++step) {
        const double y = area.bottom() - step * area.height() / 4.0;
        painter.setPen(QColor::fromRgba(colours.mCurveGrid));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - 8, LEFT - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(step / 4.0, 'f', 2));
    }
    // Only the grid is drawn when there are no points, which also keeps place() from reading
    // front() of an empty vector.
    if (mPoints.empty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath curve(place(mPoints.front()));
    for (const StrengthPoint &point : mPoints) {
        curve.lineTo(place(point));
    }
    painter.setPen(QPen(curveColour, 2.0));
    painter.drawPath(curve);
    painter.setPen(text);
    // Labels for the first, middle and last points, each 100 pixels wide. The first is
    // left-aligned at its point, the last right-aligned, and the middle one centred.
    for (size_t index : {size_t{0}, mPoints.size() / 2, mPoints.size() - 1}) {
        const QPointF at = place(mPoints[index]);
        const Qt::Alignment side = index == 0                    ? Qt::AlignLeft
                                   : index == mPoints.size() - 1 ? Qt::AlignRight
                                                                 : Qt::AlignHCenter;
        const double left = side == Qt::AlignLeft ? at.x() : side == Qt::AlignRight ? at.x() - 100 : at.x() - 50;
        painter.drawText(QRectF(left, area.bottom() + 4, 100, BOTTOM - 4), side | Qt::AlignTop, mPoints[index].day);
    }
    // mTouched is public and can be set from outside, so it is checked against the current size
    // before use.
    if (mTouched && *mTouched < mPoints.size()) {
        const StrengthPoint &point = mPoints[*mTouched];
        const QPointF at = place(point);
        painter.setBrush(curveColour);
        painter.drawEllipse(at, 4.0, 4.0);
        const QString label = point.day + QStringLiteral("  ") + QString::number(point.value, 'f', 3);
        // The 120-pixel label box is centred on the point but kept inside the plot area
        // horizontally.
        const double left = std::clamp(at.x() - 60, area.left(), area.right() - 120);
        painter.setPen(QColor::fromRgba(colours.mText));
        painter.drawText(QRectF(left, 2, 120, TOP - 4), Qt::AlignCenter, label);
    }
}

void StrengthCurve::touch(double x) {
    mTouched = pointAt(x);
    update();
}

void StrengthCurve::mousePressEvent(QMouseEvent *event) {
    touch(event->position().x());
}

void StrengthCurve::mouseMoveEvent(QMouseEvent *event) {
    touch(event->position().x());
}
