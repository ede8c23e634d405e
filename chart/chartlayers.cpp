/*
 * Keeps a chart body as two cached images and decides at each paint whether to copy them, make
 * them or paint in one pass. The choice depends on mState: invalidate sets Changed, a whole-body
 * one-pass paint moves it to PaintedOnce, and the next whole paint after that builds the images
 * and sets Kept. Between builds, composite copies the images and paints only the crosshair passes
 * of ChartPainter around them.
 */
#include "chartlayers.h"

#include "chart/chartframe.h"
#include "chart/chartpainter.h"
#include "core/appdata.h"

#include <QPainter>

#include <cmath>

namespace {

// Rounds each side up to whole device pixels, so a body of 100.5 logical pixels at ratio 2 gets
// 201 pixels rather than 200.
QSize pixelSize(QSizeF size, qreal ratio) {
    return {static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))};
}

// The kept image reused when its size still fits, so that a full repaint allocates nothing.
void prepare(QImage &image, QSize pixels, qreal ratio, QColor fill) {
    // A new QImage is allocated only when the pixel size or ratio changed; otherwise the old
    // buffer is just refilled.
    if (image.size() != pixels || image.devicePixelRatio() != ratio) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
    }
    image.fill(fill);
}

} // namespace

void ChartLayers::paint(QPainter &canvas, const ChartView &view, const ChartFrame &frame, qreal ratio,
                        QColor background, bool whole) {
    const QSizeF size = frame.body;
    // The kept images are reusable only if the body size, the ratio and the background, connection
    // state and fullInfo recorded in mMade all still match.
    const bool fits = mUnder.size() == pixelSize(size, ratio) && mUnder.devicePixelRatio() == ratio &&
                      mMade == madeFor(view, background);
    if (mState == State::Kept && fits) {
        composite(canvas, view, frame);
        return;
    }
    // The first paint after a change went through the one-pass path; this second whole paint, with
    // nothing changed in between, is the one that builds.
    if (mState == State::PaintedOnce && whole) {
        build(view, frame, ratio, background);
        composite(canvas, view, frame);
        mState = State::Kept;
        return;
    }
    // A part paint, or a Kept state that no longer fits, lands here and leaves mState as it was.
    canvas.fillRect(QRectF(QPointF(0.0, 0.0), size), background);
    ChartPainter(view, frame).paint(canvas);
    if (whole) {
        mState = State::PaintedOnce;
    }
}

ChartLayers::Made ChartLayers::madeFor(const ChartView &view, QColor background) {
    return {background, appData.isConnected(), view.fullInfo};
}

void ChartLayers::composite(QPainter &canvas, const ChartView &view, const ChartFrame &frame) const {
    canvas.save();
    // The lower image is opaque: copying it is cheaper than blending it.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(QPointF(0.0, 0.0), mUnder);
    canvas.restore();
    const ChartPainter painter(view, frame);
    // The crosshair is painted between the copied images, so anything in mOver covers it.
    painter.paint(canvas, ChartPass::Crosshair);
    canvas.drawImage(QPointF(0.0, 0.0), mOver);
    painter.paint(canvas, ChartPass::CrosshairOnTop);
}

void ChartLayers::build(const ChartView &view, const ChartFrame &frame, qreal ratio, QColor background) {
    const QSize pixels = pixelSize(frame.body, ratio);
    const ChartPainter painter(view, frame);
    prepare(mUnder, pixels, ratio, background);
    prepare(mOver, pixels, ratio, Qt::transparent);
    // Recorded here so that a later paint's fits check compares against what these images hold.
    mMade = madeFor(view, background);
    {
        QPainter under(&mUnder);
        painter.paint(under, ChartPass::UnderCrosshair);
    }
    {
        QPainter over(&mOver);
        painter.paint(over, ChartPass::OverCrosshair);
    }
}
