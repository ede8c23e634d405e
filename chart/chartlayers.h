#pragma once

// A chart window's chart kept as two images between paints: what lies under the crosshair and what
// lies over it. Hovering moves only the crosshair, so the images are copied and just the crosshair,
// its labels and the pattern names at its bar are painted between and over them.
//
// A paint after a change of the chart (a new bar, a scroll, a zoom) is a plain one-pass paint, as
// cheap as without the images; the images are made by the first paint of the whole body that
// follows with no change in between (a hover, an exposure), and used until the next change. The kept picture is exactly
// a fresh paint of the images; it may differ from the one-pass paint by one level of a colour channel on antialiased
// edges, where the image over the crosshair is blended.
//
// The offline glyph and the name lines lie in the image over the crosshair, yet they follow the
// connection and the clock rather than a change of the chart: images made with another connection
// state or another choice of name lines are never reused, whichever paint (a hover, an exposure
// after a dialog) comes first.

#include <QColor>
#include <QImage>
#include <QSizeF>

class QPainter;
struct ChartFrame;
struct ChartView;

class ChartLayers {
public:
    // The chart's data, setting, view or state changed: the next paint paints everything again.
    void invalidate() { mState = State::Changed; }

    // Paints the frame's body over the background colour, at the canvas's device pixel ratio.
    // whole: the paint covers the whole body. A paint of a part (a child widget over the chart
    // repainted, such as the depth table at every depth frame, or a partial exposure) never makes
    // the images: painted in one pass, clipped by the canvas, it costs a fraction of making them,
    // and it leaves them to the next paint of the whole body.
    void paint(QPainter &canvas, const ChartView &view, const ChartFrame &frame, qreal ratio, QColor background,
               bool whole = true);

    // Whether the images are kept, so that the next paint copies them.
    [[nodiscard]] bool kept() const { return mState == State::Kept; }

private:
    void build(const ChartView &view, const ChartFrame &frame, qreal ratio, QColor background);
    void composite(QPainter &canvas, const ChartView &view, const ChartFrame &frame) const;

    QImage mUnder;
    QImage mOver;
    enum class State { Changed, PaintedOnce, Kept };

    // What the kept images were made with besides the chart itself.
    struct Made {
        QColor background;
        bool connected = false;
        bool fullInfo = false;

        bool operator==(const Made &) const = default;
    };

    [[nodiscard]] static Made madeFor(const ChartView &view, QColor background);

    Made mMade;
    State mState = State::Changed;
};
