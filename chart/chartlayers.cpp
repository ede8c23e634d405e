#include "chartlayers.h"

#include "chart/chartpainter.h"
#include "core/appdata.h"

#include <QPainter>

#include <cmath>

namespace {

QSize pixelSize(QSizeF size, qreal ratio) {
    return {static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))};
}

// The kept image reused when its size still fits, so that a full repaint allocates nothing.
void prepare(QImage &image, QSize pixels, qreal ratio, QColor fill) {
    if (image.size() != pixels || image.devicePixelRatio() != ratio) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
    }
    image.fill(fill);
}

} // namespace

void ChartLayers::paint(QPainter &canvas, const ChartView &view, QSizeF size, qreal ratio, QColor background) {
    const bool fits = mUnder.size() == pixelSize(size, ratio) && mUnder.devicePixelRatio() == ratio &&
                      mMade == madeFor(view, background);
    if (mState == State::Kept && fits) {
        composite(canvas, view, size);
        return;
    }
    if (mState == State::PaintedOnce) {
        build(view, size, ratio, background);
        composite(canvas, view, size);
        mState = State::Kept;
        return;
    }
    canvas.fillRect(QRectF(QPointF(0.0, 0.0), size), background);
    ChartPainter(view).paint(canvas, size);
    mState = State::PaintedOnce;
}

ChartLayers::Made ChartLayers::madeFor(const ChartView &view, QColor background) {
    return {background, appData.isConnected(), view.fullInfo};
}

void ChartLayers::composite(QPainter &canvas, const ChartView &view, QSizeF size) const {
    canvas.save();
    // The lower image is opaque: copying it is cheaper than blending it.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.drawImage(QPointF(0.0, 0.0), mUnder);
    canvas.restore();
    ChartPainter(view).paint(canvas, size, ChartPass::Crosshair);
    canvas.drawImage(QPointF(0.0, 0.0), mOver);
    ChartPainter(view).paint(canvas, size, ChartPass::CrosshairOnTop);
}

void ChartLayers::build(const ChartView &view, QSizeF size, qreal ratio, QColor background) {
    const QSize pixels = pixelSize(size, ratio);
    prepare(mUnder, pixels, ratio, background);
    prepare(mOver, pixels, ratio, Qt::transparent);
    mMade = madeFor(view, background);
    {
        QPainter under(&mUnder);
        ChartPainter(view).paint(under, size, ChartPass::UnderCrosshair);
    }
    {
        QPainter over(&mOver);
        ChartPainter(view).paint(over, size, ChartPass::OverCrosshair);
    }
}
