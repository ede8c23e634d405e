#pragma once

// Paints a chart's drawings over the indicators of the price area, clipped to it; a horizontal
// line's price tag lies on the price column beside it.

#include "chart/drawing.h"

class DrawingMap;
class QPainter;

void paintDrawings(QPainter &canvas, const DrawingView &view, const DrawingMap &map);
