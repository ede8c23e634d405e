#include "chartsession.h"

#include "analysis/indicator.h"
#include "analysis/indicatorpainting.h"
#include "chart/chartwindowsetting.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbol.h"

#include <algorithm>

namespace {

// A jump to a signal shows this many bars before it.
constexpr int64_t BARS_BEFORE_SIGNAL = 6;

int panelCount(const Symbol &symbol) {
    const std::vector<Indicator *> indicators = indicatorsOf(symbol.mIndicators);
    return static_cast<int>(std::count_if(indicators.begin(), indicators.end(), [](const Indicator *indicator) {
        return indicator->mEnabled && !indicator->usePriceWindow();
    }));
}

} // namespace

ChartSession::ChartSession(ChartWindowSetting &setting, Symbol &symbol)
    : mSetting(setting)
    , mSymbol(symbol) {}

// --- the frame ---

const ChartFrame &ChartSession::frame(QSizeF body) {
    if (!mFrame || mFrame->body != body) {
        mBody = body;
        mFrame = resolved(body);
    }
    return *mFrame;
}

ChartFrame ChartSession::resolved(QSizeF body) {
    ChartFrame frame;
    frame.body = body;
    frame.barSize = barSize();
    if (appData.mSymsName.isEmpty() || mSymbol.mT1Bars.empty()) {
        return frame;
    }
    const LabelMetrics labels = labelMetrics();
    frame.layout = layoutBody(body.height(), panelCount(mSymbol), labels.height, mSetting.hBarsRatio);
    frame.chartWidth = body.width() - labels.width;
    const int fit = fitBars(frame.chartWidth, frame.barSize.mPixPerBar);
    const std::vector<Bar> &bars = mSymbol.getDrawBars();
    if (bars.empty()) {
        return frame;
    }
    jumpToSignal(fit);
    const auto n = static_cast<int64_t>(bars.size());
    frame.viewport = resolveViewport(mSymbol.mDrawBarIdx, mSymbol.mLive, n, fit);
    mSymbol.mDrawBarIdx = frame.viewport.first;
    correctTableOffsets();
    mSymbol.mLive = frame.viewport.first > n - frame.viewport.count - 2;
    frame.drawable = true;
    return frame;
}

// A stored table offset outside [0, 1] is put back: left to the edge, top to the divider.
void ChartSession::correctTableOffsets() {
    if (mSetting.tableOffsetX < 0.0 || mSetting.tableOffsetX > 1.0) {
        mSetting.tableOffsetX = 0.0;
    }
    if (mSetting.tableOffsetY < 0.0 || mSetting.tableOffsetY > 1.0) {
        mSetting.tableOffsetY = mSetting.hBarsRatio;
    }
}

// Scrolls to the signal the window was asked to show, once its history reaches back to it.
void ChartSession::jumpToSignal(int fit) {
    const std::optional<SigInfo> &signal = mSymbol.mSigToShow;
    if (!signal || signal->timeframe != mSetting.tf || !signal->ready) {
        return;
    }
    const std::vector<Bar> &bars = mSymbol.getDrawBars();
    const int64_t target = dt::minuteStart(signal->datetime);
    if (dt::minuteStart(bars.front().mDateTime) < target) {
        const auto at = std::find_if(bars.begin(), bars.end(),
                                     [target](const Bar &bar) { return dt::minuteStart(bar.mDateTime) >= target; });
        if (at != bars.end()) {
            // A signal among the newest bars shows the newest screen, not a chart empty on the right.
            const int64_t newest = std::max<int64_t>(0, static_cast<int64_t>(bars.size()) - fit);
            mSymbol.mDrawBarIdx = std::clamp<int64_t>((at - bars.begin()) - BARS_BEFORE_SIGNAL, 0, newest);
            if (onViewJumped) {
                onViewJumped();
            }
            mSymbol.mLive = false;
        }
    }
    mSymbol.mSigToShow.reset();
}

// --- the viewport ---

void ChartSession::resize(QSizeF body) {
    mBody = body;
    invalidate();
}

const BarDrawSize &ChartSession::barSize() const {
    return zoomPreset(mSetting.barDrawSzIdx);
}

double ChartSession::chartWidth() const {
    return mBody.width() - appData.mWLabel.value_or(0.0);
}

int64_t ChartSession::barsOnScreen() const {
    return std::max<int64_t>(1, static_cast<int64_t>(chartWidth() / pixPerBar()));
}

int64_t ChartSession::resolveFirst() {
    mSymbol.mDrawBarIdx = resolvedDrawBarIdx(mSymbol, pixPerBar(), chartWidth());
    return mSymbol.mDrawBarIdx;
}

ViewStep ChartSession::pan(int64_t bars) {
    resolveFirst();
    invalidate();
    return panStep(mSymbol, bars);
}

ViewStep ChartSession::wheel(int64_t bars) {
    resolveFirst();
    invalidate();
    return wheelStep(mSymbol, bars);
}

ViewStep ChartSession::keyStep(int64_t bars) {
    resolveFirst();
    invalidate();
    const auto count = static_cast<int64_t>(mSymbol.getDrawBars().size());
    if (bars > 0 && mSymbol.mDrawBarIdx > 0) {
        bars = std::min(bars, mSymbol.mDrawBarIdx); // the first loaded bar first, then older history
    } else if (bars < 0) {
        bars = std::max(bars, -(count - MIN_BARS_RIGHT - mSymbol.mDrawBarIdx));
        if (bars >= 0) {
            return ViewStep::Held;
        }
    }
    return panStep(mSymbol, bars);
}

void ChartSession::showFirst() {
    mSymbol.mDrawBarIdx = 0;
    mSymbol.mLive = false;
    invalidate();
}

void ChartSession::showLatest() {
    mSymbol.mDrawBarIdx = SHOW_LATEST;
    invalidate();
}

void ChartSession::zoomBy(int presets) {
    mSetting.barDrawSzIdx = std::clamp(mSetting.barDrawSzIdx + presets, 0, lastZoomPreset());
    invalidate();
}

void ChartSession::endPinch(double scaleAcc) {
    if (scaleAcc < 1.0 && mSetting.barDrawSzIdx > 0) {
        spdlog::info("pinch scale {}", scaleAcc);
    }
    mSetting.barDrawSzIdx = presetAfterPinch(mSetting.barDrawSzIdx, scaleAcc, lastZoomPreset());
    invalidate();
}

bool ChartSession::dragDivider(double &dividerY, double y) {
    if (!::dragDivider(mSetting, dividerY, y)) {
        return false;
    }
    invalidate();
    return true;
}
