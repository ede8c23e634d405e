#pragma once

// A font and a colour with their metrics, set up once per paint and used for every text of its
// kind: the chart writes dozens of labels per paint and measures most of them.

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRgb>
#include <QString>

class QPainter;

class TextStyle {
public:
    TextStyle(const QFont &font, QRgb colour);

    [[nodiscard]] double width(const QString &text) const { return mMetrics.horizontalAdvance(text); }

    [[nodiscard]] double height() const { return mMetrics.height(); }

    [[nodiscard]] const QFontMetricsF &metrics() const { return mMetrics; }

    // Paints text with the top left of its layout at topLeft.
    void draw(QPainter &canvas, QPointF topLeft, const QString &text) const;

    // Paints text centred on x, its top at y.
    void drawCentred(QPainter &canvas, double x, double y, const QString &text) const;

    // The same, moved sideways as little as needed to stay between left and right.
    void drawCentredWithin(QPainter &canvas, double x, double y, const QString &text, double left, double right) const;

    // The left edge of a text of this width centred on x, kept between left and right.
    static double leftWithin(double x, double width, double left, double right);

private:
    QFont mFont;
    QFontMetricsF mMetrics;
    QRgb mColour;
};
