#include "drawingpainter.h"

#include "analysis/chartpalette.h"
#include "chart/drawinggeometry.h"
#include "chart/textstyle.h"

#include <QPainter>

namespace {

// The fill of an area is the drawing's colour at this opacity.
constexpr int AREA_ALPHA = 36;
constexpr int LABEL_BACKDROP_ALPHA = 190;

Qt::PenStyle penStyle(LineStyle style) {
    switch (style) {
    case LineStyle::Dashed:
        return Qt::DashLine;
    case LineStyle::Dotted:
        return Qt::DotLine;
    default:
        return Qt::SolidLine;
    }
}

class DrawingPainter {
public:
    DrawingPainter(QPainter &canvas, const DrawingMap &map)
        : mCanvas(canvas)
        , mMap(map)
        , mPalette(chartPalette())
        , mTag(mPalette.textFont(mPalette.mTagSize), mPalette.mTagText) {}

    void paint(const Drawing &drawing, bool selected) {
        const DrawingShape shape = shapeOf(drawing, mMap);
        const QColor colour = QColor::fromRgba(drawing.colour);
        mCanvas.save();
        mCanvas.setClipRect(mMap.area());
        if (shape.area) {
            QColor fill = colour;
            fill.setAlpha(AREA_ALPHA);
            mCanvas.setPen(Qt::NoPen);
            mCanvas.setBrush(fill);
            mCanvas.drawPolygon(*shape.area);
            mCanvas.setBrush(Qt::NoBrush);
        }
        mCanvas.setPen(QPen(colour, drawing.width, penStyle(drawing.style), Qt::FlatCap));
        mCanvas.drawLines(shape.lines.data(), static_cast<int>(shape.lines.size()));
        const TextStyle text(mPalette.textFont(mPalette.mTagSize), drawing.colour);
        for (const ShapeLabel &label : shape.labels) {
            if (!label.onScale) {
                paintText(text, label);
            }
        }
        if (selected) {
            paintHandles(shape, colour);
        }
        mCanvas.restore();
        for (const ShapeLabel &label : shape.labels) {
            if (label.onScale) {
                mCanvas.fillRect(label.box, colour);
                mTag.draw(mCanvas, label.box.topLeft() + QPointF(2.0, 0.0), label.text);
            }
        }
    }

private:
    void paintText(const TextStyle &text, const ShapeLabel &label) {
        // A light backdrop keeps the text readable over candles and lines.
        QColor backdrop = QColor::fromRgba(mPalette.mBackground);
        backdrop.setAlpha(LABEL_BACKDROP_ALPHA);
        mCanvas.fillRect(label.box, backdrop);
        const QStringList lines = label.text.split(QLatin1Char('\n'));
        QPointF at = label.box.topLeft() + QPointF(3.0, 3.0);
        for (const QString &line : lines) {
            text.draw(mCanvas, at, line);
            at.ry() += text.height();
        }
    }

    void paintHandles(const DrawingShape &shape, const QColor &colour) {
        mCanvas.setPen(QPen(colour, 1.5));
        mCanvas.setBrush(QColor::fromRgba(mPalette.mBackground));
        for (const QPointF &handle : shape.handles) {
            mCanvas.drawEllipse(handle, HANDLE_RADIUS, HANDLE_RADIUS);
        }
        mCanvas.setBrush(Qt::NoBrush);
    }

    QPainter &mCanvas;
    const DrawingMap &mMap;
    const ChartPalette &mPalette;
    TextStyle mTag;
};

} // namespace

void paintDrawings(QPainter &canvas, const DrawingView &view, const DrawingMap &map) {
    if (view.drawings.empty() && view.pending == nullptr) {
        return;
    }
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    DrawingPainter painter(canvas, map);
    for (const Drawing &drawing : view.drawings) {
        painter.paint(drawing, drawing.id == view.selected);
    }
    if (view.pending != nullptr) {
        painter.paint(*view.pending, true);
    }
    canvas.setRenderHint(QPainter::Antialiasing, antialiased);
}
