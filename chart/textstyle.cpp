/*
 * Draws and measures text with one stored font, its metrics and a colour. draw turns a top-left
 * point into the baseline by adding the ascent. The centred variants derive the left edge from the
 * measured width.
 */
#include "textstyle.h"

#include <QPainter>

#include <algorithm>

TextStyle::TextStyle(const QFont &font, QRgb colour)
    : mFont(font)
    , mMetrics(font)
    , mColour(colour) {}

void TextStyle::draw(QPainter &canvas, QPointF topLeft, const QString &text) const {
    canvas.setFont(mFont);
    canvas.setPen(QColor::fromRgba(mColour));
    canvas.drawText(QPointF(topLeft.x(), topLeft.y() + mMetrics.ascent()), text);
}

void TextStyle::drawCentred(QPainter &canvas, double x, double y, const QString &text) const {
    draw(canvas, QPointF(x - width(text) / 2.0, y), text);
}

void TextStyle::drawCentredWithin(QPainter &canvas, double x, double y, const QString &text, double left,
                                  double right) const {
    draw(canvas, QPointF(leftWithin(x, width(text), left, right), y), text);
}

double TextStyle::leftWithin(double x, double width, double left, double right) {
    // With x 100, width 40 and bounds 0 and 110, the centred left of 80 is capped at 70; when the
    // text is wider than the bounds, the left bound wins.
    return std::max(left, std::min(x - width / 2.0, right - width));
}
