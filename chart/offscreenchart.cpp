/*
 * Drives a chart without a window. The constructor makes this object the owned symbol's window and
 * gives the symbol the setting's timeframe. setBars loads bars and recomputes indicators before
 * telling the session that history arrived. render resolves a fresh frame and paints it into an
 * image. mSession is built from mSetting, *mSymbol and mState, so those members must stay declared
 * before it.
 */
#include "offscreenchart.h"

#include "analysis/chartpalette.h"
#include "chart/chartpainter.h"
#include "core/symbol.h"
#include "core/timeframe.h"

#include <QPainter>

#include <cmath>

OffscreenChart::OffscreenChart(ChartWindowSetting setting)
    : mSetting(std::move(setting))
    , mSymbol(std::make_unique<Symbol>(mSetting.sym))
    , mSession(mSetting, *mSymbol, mState) {
    mSymbol->mWindow = this;
    mSymbol->mTF = windowTF();
}

// Clears the symbol's back pointer so the symbol does not point at this window while the members
// are torn down.
OffscreenChart::~OffscreenChart() {
    mSymbol->mWindow = nullptr;
}

int OffscreenChart::windowTF() const {
    // A timeframe code getTF cannot read falls back to 1, the one-minute chart.
    return getTF(mSetting.tf).value_or(1);
}

void OffscreenChart::setBars(std::vector<Bar> bars, std::vector<Bar> minutes) {
    mSymbol->resetIndicators();
    mSymbol->mTF = windowTF();
    if (mSymbol->mTF == 1) {
        mSymbol->mT1Bars = std::move(bars);
        mSymbol->mTnBars.clear();
    } else {
        mSymbol->mT1Bars = std::move(minutes);
        // With no minute bars given, the newest timeframe bar becomes the only minute bar, so the
        // minute series is never left empty while bars exist.
        if (mSymbol->mT1Bars.empty() && !bars.empty()) {
            mSymbol->mT1Bars.push_back(bars.back());
        }
        mSymbol->mTnBars = std::move(bars);
    }
    mSymbol->updateIndicators();
    mSession.historyLoaded();
}

const ChartFrame &OffscreenChart::resolve(QSize size) {
    // Invalidates first so the frame is recomputed even when the size is unchanged.
    mSession.invalidate();
    return mSession.frame(QSizeF(size));
}

ChartView OffscreenChart::view() {
    return ChartView{mSetting, *mSymbol, mState.mTapPoint, mStatusText, mLoading, mFullInfo, DrawingView{mDrawings}};
}

QImage OffscreenChart::render(QSize size, double devicePixelRatio) {
    const ChartFrame &frame = resolve(size);
    // Each side is rounded separately: 101 logical pixels at ratio 1.5 is 151.5 and gives 152.
    QImage image(QSize(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(size.height() * devicePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(QColor::fromRgba(chartPalette().mBackground));
    QPainter canvas(&image);
    ChartPainter(view(), frame).paint(canvas);
    canvas.end();
    return image;
}
