/*
 * Paints the drawings of one view through their shapes. paintDrawings turns antialiasing on, lets
 * a DrawingPainter made for this one call paint, then puts the caller's antialiasing setting back.
 * The painter walks the view's drawings and then any pending one. For each it builds the shape
 * from the map and paints its translucent area, lines, in-area labels and, when selected, its
 * handles. Labels meant for the price column are only collected while the clip is on. They are
 * painted after the clip is lifted, so they can lie outside the price area.
 */
#include "drawingpainter.h"

#include "analysis/chartpalette.h"
#include "chart/drawinggeometry.h"
#include "chart/textstyle.h"

#include <QPainter>

namespace {

// The fill of an area is the drawing's colour at this opacity.
constexpr int AREA_ALPHA = 36;
// Opacity of the background-coloured box behind an in-area label: 190 of 255, so what lies under
// it stays faintly visible.
constexpr int LABEL_BACKDROP_ALPHA = 190;
// A label's text starts this far inside its box.
constexpr double TEXT_INSET = 3.0;

// Any style but dashed or dotted, solid included, gives a solid pen.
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

// A price-column label held back until the clip is lifted, kept with its drawing's colour because
// that drawing's pen is gone by the time the tag is filled.
struct ScaleTag {
    ShapeLabel label;
    QColor colour;
};

// Paints every drawing inside the price area under one clip, then the tags that lie on the price
// column beside it. The font is set once: a paint may write dozens of level labels.
class DrawingPainter {
public:
    // Both text styles use the tag-size font: mText gives the line metrics of in-area labels, and
    // mTag writes the scale tags in the tag text colour.
    DrawingPainter(QPainter &canvas, const DrawingMap &map)
        : mCanvas(canvas)
        , mMap(map)
        , mPalette(chartPalette())
        , mText(mPalette.textFont(mPalette.mTagSize), mPalette.mText)
        , mTag(mPalette.textFont(mPalette.mTagSize), mPalette.mTagText) {
        QColor backdrop = QColor::fromRgba(mPalette.mBackground);
        backdrop.setAlpha(LABEL_BACKDROP_ALPHA);
        mBackdrop = backdrop;
    }

    // Later drawings paint over earlier ones. The pending drawing comes last and always shows its
    // handles. restore lifts the clip before the collected tags are filled.
    void paint(const DrawingView &view) {
        mCanvas.save();
        mCanvas.setClipRect(mMap.area());
        // paintText draws with the canvas font but measures with mText, so both must be the same
        // tag-size font.
        mCanvas.setFont(mPalette.textFont(mPalette.mTagSize));
        for (const Drawing &drawing : view.drawings) {
            paintOne(drawing, drawing.id == view.selected);
        }
        if (view.pending != nullptr) {
            paintOne(*view.pending, true);
        }
        mCanvas.restore();
        // mTags fills only in the loop above, and a painter is made per call, so tags never carry
        // over to another paint.
        for (const ScaleTag &tag : mTags) {
            mCanvas.fillRect(tag.label.box, tag.colour);
            mTag.draw(mCanvas, tag.label.box.topLeft() + QPointF(2.0, 0.0), tag.label.text);
        }
    }

private:
    void paintOne(const Drawing &drawing, bool selected) {
        const DrawingShape shape = shapeOf(drawing, mMap);
        const QColor colour = QColor::fromRgba(drawing.colour);
        if (shape.area) {
            QColor fill = colour;
            fill.setAlpha(AREA_ALPHA);
            mCanvas.setPen(Qt::NoPen);
            mCanvas.setBrush(fill);
            // The outline is drawn smooth over it; a sharp fill costs a fraction of a smooth one.
            mCanvas.setRenderHint(QPainter::Antialiasing, false);
            mCanvas.drawPolygon(*shape.area);
            // Antialiasing goes back on for lines and handles; paintDrawings restores the caller's
            // own setting afterwards.
            mCanvas.setRenderHint(QPainter::Antialiasing, true);
            mCanvas.setBrush(Qt::NoBrush);
        }
        // FlatCap ends a line at its end point instead of half a width beyond it.
        mCanvas.setPen(QPen(colour, drawing.width, penStyle(drawing.style), Qt::FlatCap));
        mCanvas.drawLines(shape.lines.data(), static_cast<int>(shape.lines.size()));
        for (const ShapeLabel &label : shape.labels) {
            if (label.onScale) {
                // A tag painted now would be cut off by the price-area clip, so it waits in mTags.
                mTags.push_back({label, colour});
            } else {
                paintText(label, colour);
            }
        }
        if (selected) {
            paintHandles(shape, colour);
        }
    }

    void paintText(const ShapeLabel &label, const QColor &colour) {
        mCanvas.fillRect(label.box, mBackdrop);
        mCanvas.setPen(colour);
        // The first baseline is the box top plus the inset plus the ascent, and each later line
        // goes one text height lower. With top 100, inset 3 and ascent 11, the first line sits at
        // 114.
        double baseline = label.box.top() + TEXT_INSET + mText.metrics().ascent();
        for (const QStringView line : QStringTokenizer(label.text, QLatin1Char('\n'))) {
            mCanvas.drawText(QPointF(label.box.left() + TEXT_INSET, baseline), line.toString());
            baseline += mText.height();
        }
    }

    // Each handle is a ring of radius HANDLE_RADIUS filled with the chart background. The brush is
    // cleared afterwards so nothing painted later picks up that fill.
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
    TextStyle mText;
    TextStyle mTag;
    QColor mBackdrop;
    std::vector<ScaleTag> mTags;
};

} // namespace

// With no drawings and nothing pending, the canvas is left untouched.
void paintDrawings(QPainter &canvas, const DrawingView &view, const DrawingMap &map) {
    if (view.drawings.empty() && view.pending == nullptr) {
        return;
    }
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    DrawingPainter(canvas, map).paint(view);
    canvas.setRenderHint(QPainter::Antialiasing, antialiased);
}
