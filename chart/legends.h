#pragma once

// The legends of a chart at the bar its frame names (the crosshair's, or the newest without one):
// after each panel's caption the values of its lines, and in the price area, under the OHLC line,
// one line per enabled price-area indicator with its name and values, each value in its line's
// colour. A click on a legend line opens that indicator's parameters, so the layout serves the
// painting and the hit test alike.

#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
struct ChartFrame;
struct ChartView;

struct LegendPiece {
    QString text;
    QRgb colour;
};

struct LegendLine {
    QString indicator; // the indicator's display name, as Symbol::getIndicator finds it
    QRectF box;        // what a click hits: the caption's name included
    QPointF start;     // where the first piece is written
    std::vector<LegendPiece> pieces;
    bool backed = false; // over the bars: written on a light box so that it stays readable
};

// Where the text lines at the top left of the price area begin: under the offline banner while
// it shows.
double infoTop(double labelHeight);

// The legend lines of the frame at its legend bar, in painting order.
std::vector<LegendLine> layoutLegends(const ChartView &view, const ChartFrame &frame);

void paintLegends(QPainter &canvas, const std::vector<LegendLine> &lines);

// The indicator whose legend line lies under pos, if any.
std::optional<QString> legendAt(const std::vector<LegendLine> &lines, QPointF pos);

// A colour as the legend writes it on the chart's background: darkened (lightened on a dark
// ground) until it stands out from it by at least 3:1, so that a line colour stays readable as text.
QRgb readableColour(QRgb colour, QRgb background);
