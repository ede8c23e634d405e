/*
 * Draws a turning arc. While the widget is visible a timer adds STEP_DEGREES to mAngle every
 * FRAME_MS and asks for a repaint; each paint draws a 270-degree arc starting at minus that angle,
 * and since Qt counts angles counter-clockwise, the arc turns clockwise. Show and hide events
 * start and stop the timer.
 */
#include "spinner.h"

#include "chart/uipalette.h"

#include <QPainter>

namespace {

constexpr int FRAME_MS = 50;
constexpr int STEP_DEGREES = 30;
constexpr int ARC_DEGREES = 270;
constexpr int QT_DEGREE = 16; // QPainter angles are in sixteenths of a degree
constexpr int FULL_TURN = 360;
constexpr double STROKE = 4.0;

} // namespace

Spinner::Spinner(int radius, QWidget *parent)
    : QWidget(parent) {
    setFixedSize(2 * radius, 2 * radius);
    mTimer.setInterval(FRAME_MS);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle in 0 to 330: twelve steps per turn, one turn every 600 ms.
        mAngle = (mAngle + STEP_DEGREES) % FULL_TURN;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(uiPalette().mBusy), STROKE, Qt::SolidLine, Qt::RoundCap));
    // Insetting by the stroke width keeps the round-capped pen, which is centred on the arc,
    // inside the widget's rectangle.
    const QRectF circle = QRectF(rect()).adjusted(STROKE, STROKE, -STROKE, -STROKE);
    painter.drawArc(circle, -mAngle * QT_DEGREE, ARC_DEGREES * QT_DEGREE);
}

void Spinner::showEvent(QShowEvent *) {
    mTimer.start();
}

void Spinner::hideEvent(QHideEvent *) {
    mTimer.stop();
}
