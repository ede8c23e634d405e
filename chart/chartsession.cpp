#include "chartsession.h"

#include "analysis/indicator.h"
#include "analysis/indicatorpainting.h"
#include "chart/chartwindowsetting.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/symbolwindow.h"
#include "core/translations.h"
#include "net/livestream.h"
#include "net/session.h"
#include "platform/formfactor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// The price scale leaves this share of the range free under the lowest low, twice that over the
// highest high; a flat logarithmic range gets this much.
constexpr double PRICE_MARGIN = 0.05;
constexpr double FLAT_LOG_MARGIN = 0.005;
// A drag of this many pixels on the price column or the time axis scales by e.
constexpr double PRICE_STRETCH_PER_PIXEL = 1.0 / 200.0;
constexpr double TIME_STRETCH_PER_PIXEL = 1.0 / 200.0;

// A jump to a signal shows this many bars before it.
constexpr int64_t BARS_BEFORE_SIGNAL = 6;

// A hover this close to the crosshair does not move it.
constexpr double HOVER_JITTER = 1.0;
// Leaving the chart counts as an action this many ticks ago, which hides the zoom buttons.
constexpr int64_t EXIT_HIDE_TICKS = 5;

int panelCount(const Symbol &symbol) {
    const std::vector<Indicator *> indicators = indicatorsOf(symbol.mIndicators);
    return static_cast<int>(std::count_if(indicators.begin(), indicators.end(), [](const Indicator *indicator) {
        return indicator->mEnabled && !indicator->usePriceWindow();
    }));
}

QCoro::Task<bool> loadSymbol(Symbol &symbol) {
    if (!symbolServices().loadData) {
        spdlog::error("loadData for {}: no history loader installed", symbol.mName);
        co_return false;
    }
    co_return co_await symbolServices().loadData(symbol);
}

} // namespace

ChartSession::ChartSession(ChartWindowSetting &setting, Symbol &symbol, ChartWindowState &state)
    : mSetting(setting)
    , mSymbol(symbol)
    , mState(state)
    , mStoredStart(setting.firstBarTime) {}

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
    frame.viewport = viewportFor(frame.chartWidth);
    mViewport = frame.viewport;
    mSymbol.mDrawBarIdx = frame.viewport.first;
    correctTableOffsets();
    mSymbol.mLive = frame.viewport.first > n - frame.viewport.count - 2;
    mSetting.firstBarTime = mSymbol.mLive ? 0 : bars[static_cast<size_t>(frame.viewport.first)].mDateTime;
    try {
        frame.prices = fittedPrices(frame.viewport);
    } catch (const std::exception &error) {
        // The price area's failure, under the painter's tag: it stays blank, the panels are painted.
        spdlog::error("drawBars {}", error.what());
        frame.prices = PriceScale{};
    }
    frame.drawable = true;
    mLast = frame;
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

// The price range over the drawn bars and the indicators that share the price area (the levels
// only while live), with 5 % of the range free below and 10 % above; along the logarithm on a
// logarithmic scale. A range set by hand stays as it is.
PriceScale ChartSession::fittedPrices(const Viewport &viewport) const {
    PriceScale scale;
    scale.mode = priceMode();
    const std::vector<Bar> &bars = mSymbol.getDrawBars();
    if (viewport.count <= 0 || viewport.first < 0 ||
        viewport.first + viewport.count > static_cast<int64_t>(bars.size())) {
        return scale;
    }
    scale.base = bars[static_cast<size_t>(viewport.first)].mClose;
    if (mManualPrices) {
        std::tie(scale.lo, scale.hi) = *mManualPrices;
        scale.manual = true;
        return scale;
    }
    double lo = std::numeric_limits<double>::max();
    double hi = 0.0;
    for (int64_t i = viewport.first; i < viewport.first + viewport.count; ++i) {
        lo = std::min(lo, bars[static_cast<size_t>(i)].mLow);
        hi = std::max(hi, bars[static_cast<size_t>(i)].mHigh);
    }
    for (const Indicator *indicator : indicatorsOf(mSymbol.mIndicators)) {
        if (indicator->mEnabled && indicator->usePriceWindow()) {
            const auto [low, high] = indicator->getMinMax(static_cast<int>(viewport.first), viewport.count);
            lo = std::min(lo, low);
            hi = std::max(hi, high);
        }
    }
    if (scale.mode == PriceMode::Log && lo > 0.0) {
        const double margin = std::max((std::log(hi) - std::log(lo)) * PRICE_MARGIN, FLAT_LOG_MARGIN);
        scale.lo = std::exp(std::log(lo) - margin);
        scale.hi = std::exp(std::log(hi) + 2.0 * margin);
        return scale;
    }
    if (scale.mode == PriceMode::Log) {
        scale.mode = PriceMode::Linear; // no logarithm of a price at or below zero
    }
    double margin = (hi - lo) * PRICE_MARGIN;
    if (!(margin > 0.0)) {
        // Bars without any range (a flat price) still need a scale to be drawn on.
        margin = std::max(std::abs(hi) * PRICE_MARGIN, appData.mPriceSteps.back());
    }
    scale.lo = lo - margin;
    scale.hi = hi + 2.0 * margin;
    return scale;
}

// --- the price scale and the axes ---

bool ChartSession::onPriceColumn(QPointF pos) const {
    return mLast.drawable && pos.x() >= mLast.chartWidth && pos.y() < mLast.layout.priceHeight;
}

bool ChartSession::onTimeAxis(QPointF pos) const {
    return mLast.drawable && pos.x() < mLast.chartWidth && pos.y() > mLast.body.height() - labelMetrics().height;
}

void ChartSession::stretchPrices(double dy) {
    const PriceScale &shown = mLast.prices;
    const double lo = shown.along(shown.lo);
    const double hi = shown.along(shown.hi);
    if (!mLast.drawable || !(hi > lo)) {
        return;
    }
    const double centre = (lo + hi) / 2.0;
    const double half = (hi - lo) / 2.0 * std::exp(dy * PRICE_STRETCH_PER_PIXEL);
    mManualPrices = std::make_pair(shown.priceAt(centre - half), shown.priceAt(centre + half));
    mLast.prices.lo = mManualPrices->first;
    mLast.prices.hi = mManualPrices->second;
    invalidate();
}

void ChartSession::autoPrices() {
    mManualPrices.reset();
    invalidate();
}

PriceMode ChartSession::priceMode() const {
    return priceModeOf(mSetting.priceScale);
}

void ChartSession::setPriceMode(PriceMode mode) {
    mSetting.priceScale = priceModeText(mode);
    mManualPrices.reset(); // a range set on one scale means little on another
    invalidate();
}

ViewStep ChartSession::stretchTime(double dx) {
    if (!mLast.drawable) {
        return ViewStep::Held;
    }
    // A live chart keeps its newest bar at the right (the empty slots after it stay empty).
    const std::optional<double> anchor = mSymbol.mLive ? std::nullopt : std::optional<double>(mLast.chartWidth - 1.0);
    return zoomAt(anchor, std::exp(dx * TIME_STRETCH_PER_PIXEL));
}

// --- the viewport ---

void ChartSession::resize(QSizeF body) {
    mBody = body;
    invalidate();
}

bool ChartSession::fills() const {
    return !isMobile();
}

BarDrawSize ChartSession::barSize() const {
    if (fills() && mSetting.barWidth > 0.0) {
        return barDrawSizeFor(mSetting.barWidth);
    }
    return zoomPreset(mSetting.barDrawSzIdx);
}

BarDrawSize ChartSession::drawnBarSize() const {
    BarDrawSize size = barSize();
    size.mWickOffset += mViewport.lead * size.mPixPerBar;
    return size;
}

Viewport ChartSession::viewportFor(double width) const {
    const int fit = fitBars(width, pixPerBar());
    const auto n = static_cast<int64_t>(mSymbol.getDrawBars().size());
    const Viewport viewport = resolveViewport(mSymbol.mDrawBarIdx, mSymbol.mLive, n, fit);
    return fills() ? fillViewport(viewport, n, fit) : viewport;
}

// A step may have moved the view past what a desktop shows: it goes back to the nearest filled view.
void ChartSession::keepFilled() {
    if (fills() && mSymbol.mDrawBarIdx != SHOW_LATEST) {
        resolveFirst();
    }
}

void ChartSession::setBarWidth(double width) {
    mSetting.barWidth = std::clamp(width, MIN_BAR_WIDTH, MAX_BAR_WIDTH);
    mSetting.barDrawSzIdx = nearestZoomPreset(mSetting.barWidth);
}

double ChartSession::chartWidth() const {
    return mBody.width() - appData.mWLabel.value_or(0.0);
}

int64_t ChartSession::barsOnScreen() const {
    return std::max<int64_t>(1, static_cast<int64_t>(chartWidth() / pixPerBar()));
}

int64_t ChartSession::resolveFirst() {
    if (mSymbol.getDrawBars().empty()) {
        return mSymbol.mDrawBarIdx;
    }
    mViewport = viewportFor(chartWidth());
    mSymbol.mDrawBarIdx = mViewport.first;
    return mSymbol.mDrawBarIdx;
}

int64_t ChartSession::barAt(double x) const {
    return mSymbol.mDrawBarIdx + std::llround(x / pixPerBar()) - mViewport.lead;
}

double ChartSession::xOfBar(int64_t i) const {
    return static_cast<double>(i - mSymbol.mDrawBarIdx + mViewport.lead) * pixPerBar();
}

ViewStep ChartSession::pan(int64_t bars) {
    resolveFirst();
    invalidate();
    if (fills() && bars < 0) {
        return towardsNewest(-bars);
    }
    return panStep(mSymbol, bars);
}

ViewStep ChartSession::wheel(int64_t bars) {
    resolveFirst();
    invalidate();
    if (fills() && bars > 0) {
        return towardsNewest(bars);
    }
    return wheelStep(mSymbol, bars);
}

// A desktop moves towards the newest bars as far as the chart stays filled, instead of stopping
// the whole step short of the end.
ViewStep ChartSession::towardsNewest(int64_t bars) {
    const int64_t before = mSymbol.mDrawBarIdx;
    mSymbol.mDrawBarIdx += bars;
    mSymbol.mLive = false;
    keepFilled();
    return mSymbol.mDrawBarIdx == before ? ViewStep::Held : ViewStep::Moved;
}

ViewStep ChartSession::keyStep(int64_t bars) {
    resolveFirst();
    invalidate();
    if (fills() && bars < 0) {
        return towardsNewest(-bars);
    }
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

bool ChartSession::flingStep(int step) {
    invalidate();
    const int64_t before = mSymbol.mDrawBarIdx;
    const bool goOn = ::flingStep(mSymbol, step);
    if (!fills()) {
        return goOn;
    }
    keepFilled();
    return goOn && mSymbol.mDrawBarIdx == before - step; // held back at the end: the fling is over
}

void ChartSession::showFirst() {
    mSymbol.mDrawBarIdx = 0;
    mSymbol.mLive = false;
    invalidate();
}

void ChartSession::showFrom(int64_t dateTime) {
    const std::vector<Bar> &bars = mSymbol.getDrawBars();
    const auto at = std::lower_bound(bars.begin(), bars.end(), dateTime,
                                     [](const Bar &bar, int64_t time) { return bar.mDateTime < time; });
    if (dateTime <= 0 || at == bars.end()) {
        showLatest();
        return;
    }
    mSymbol.mDrawBarIdx = at - bars.begin();
    mSymbol.mLive = false;
    invalidate();
}

void ChartSession::goLive() {
    mManualPrices.reset();
    mSymbol.mDrawBarIdx = SHOW_LATEST;
    mSymbol.mLive = true;
    invalidate();
}

void ChartSession::historyLoaded() {
    if (mSymbol.getDrawBars().empty()) {
        return; // kept for a later load that brings bars
    }
    const int64_t stored = std::exchange(mStoredStart, 0);
    if (stored <= 0) {
        return;
    }
    showFrom(stored);
    // Like a jump to a signal, the restored view is the user's: it is held as long as one.
    if (onViewJumped && !mSymbol.mLive) {
        onViewJumped();
    }
}

void ChartSession::seriesChanged() {
    mStoredStart = 0;
    autoPrices();
}

void ChartSession::showLatest() {
    mSymbol.mDrawBarIdx = SHOW_LATEST;
    invalidate();
}

ViewStep ChartSession::zoomBy(int presets) {
    if (fills()) {
        return zoomAt(std::nullopt, std::pow(ZOOM_STEP, presets));
    }
    mSetting.barDrawSzIdx = std::clamp(mSetting.barDrawSzIdx + presets, 0, lastZoomPreset());
    invalidate();
    return ViewStep::Moved;
}

bool ChartSession::canZoom(int direction) const {
    if (fills()) {
        return direction > 0 ? pixPerBar() < MAX_BAR_WIDTH : pixPerBar() > MIN_BAR_WIDTH;
    }
    return direction > 0 ? mSetting.barDrawSzIdx < lastZoomPreset() : mSetting.barDrawSzIdx > 0;
}

ViewStep ChartSession::zoomAt(std::optional<double> x, double factor) {
    if (!fills()) {
        return factor == 1.0 ? ViewStep::Held : zoomBy(factor > 1.0 ? 1 : -1);
    }
    const double from = pixPerBar();
    const double to = std::clamp(from * factor, MIN_BAR_WIDTH, MAX_BAR_WIDTH);
    const auto n = static_cast<int64_t>(mSymbol.getDrawBars().size());
    if (to == from || !(factor > 0.0)) {
        return ViewStep::Held;
    }
    if (n == 0) {
        setBarWidth(to);
        invalidate();
        return ViewStep::Moved;
    }
    resolveFirst();
    const bool live = mSymbol.mLive;
    int64_t anchor = 0;
    if (x) {
        anchor = std::clamp<int64_t>(barAt(*x), 0, n - 1);
    } else {
        anchor = live ? n - 1 : std::clamp<int64_t>(barAt(chartWidth() / 2.0), 0, n - 1);
    }
    // The pointer stays over its bar; without one the anchor bar's slot keeps its x.
    const double anchorX = x ? *x : xOfBar(anchor);
    setBarWidth(to);
    const int64_t first = anchor - std::llround(anchorX / to);
    invalidate();
    mOlderWanted = 0;
    if (first < 0) {
        mSymbol.mDrawBarIdx = 0;
        mOlderWanted = -first;
        mSymbol.mLive = false;
        keepFilled();
        return ViewStep::Older;
    }
    mSymbol.mDrawBarIdx = std::max<int64_t>(first, 0);
    mSymbol.mLive = live;
    keepFilled();
    return ViewStep::Moved;
}

void ChartSession::olderLoaded() {
    if (mOlderWanted > 0) {
        mSymbol.mDrawBarIdx = std::max<int64_t>(0, mSymbol.mDrawBarIdx - mOlderWanted);
        mOlderWanted = 0;
        keepFilled();
    }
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

// --- the pointer ---

void ChartSession::userAction() {
    if (onUserAction) {
        onUserAction(appData.mTick);
    }
}

void ChartSession::crosshairMoved() {
    if (onCrosshairMoved) {
        onCrosshairMoved();
    }
}

int ChartSession::shownTF() const {
    return mSymbol.mWindow != nullptr ? mSymbol.mWindow->windowTF() : mSymbol.mTF;
}

void ChartSession::tapDown(QPointF pos) {
    mState.mLastTapDown = pos;
}

// The painter draws the offline glyph there while signed out with a network.
bool ChartSession::onOfflineGlyph(QPointF pos) const {
    if (appData.isConnected() || !appData.mNetworking || !appData.mWLabel) {
        return false;
    }
    const double w = *appData.mWLabel;
    const double right = mSetting.currentWidth;
    return right - 2 * w < pos.x() && pos.x() < right - w && pos.y() < w;
}

ChartSession::Tap ChartSession::tapUp(QPointF pos) {
    userAction();
    if (onOfflineGlyph(pos)) {
        return Tap::SignIn;
    }
    if (!mState.mSuggestions.isEmpty()) {
        return Tap::LeaveSymBox;
    }
    mState.mTapPoint = pos;
    return Tap::Crosshair;
}

void ChartSession::hover(QPointF pos) {
    if (!mState.mSuggestions.isEmpty()) {
        return;
    }
    if (std::abs(pos.x() - mState.mTapPoint.x()) <= HOVER_JITTER &&
        std::abs(pos.y() - mState.mTapPoint.y()) <= HOVER_JITTER) {
        userAction();
        return;
    }
    mState.mTapPoint = pos;
    resolveFirst();
    const int64_t i = barAt(pos.x());
    if (i >= 0 && i < static_cast<int64_t>(mSymbol.getDrawBars().size())) {
        syncCrosshairs(i);
    }
    crosshairMoved();
    userAction();
}

void ChartSession::syncCrosshairs(int64_t barIndex) {
    const std::vector<ChartSession *> sessions = peers ? peers() : std::vector<ChartSession *>{};
    if (sessions.size() < 2) {
        return;
    }
    const int64_t t = barStartTime(mSymbol.getDrawBars()[static_cast<size_t>(barIndex)].mDateTime, shownTF());
    const int64_t local = mSymbol.isFx() ? addMinutes(t, FOREX_SHIFT_MINUTES) : t;
    const int64_t forex = mSymbol.isFx() ? t : addMinutes(t, -FOREX_SHIFT_MINUTES);
    for (ChartSession *other : sessions) {
        if (other != this) {
            other->crosshairTo(other->mSymbol.isFx() ? forex : local);
            other->crosshairMoved();
        }
    }
}

void ChartSession::leave() {
    for (ChartSession *session : peers ? peers() : std::vector<ChartSession *>{}) {
        session->mState.mTapPoint = QPointF();
        if (session->onUserAction) {
            session->onUserAction(appData.mTick - EXIT_HIDE_TICKS);
        }
        if (session != this) {
            session->crosshairMoved();
        }
    }
    mState.mTapPoint = QPointF();
    crosshairMoved();
}

void ChartSession::crosshairTo(int64_t dateTime) {
    resolveFirst();
    const std::optional<QPointF> point = crosshairFor(mSymbol.getDrawBars(), mSymbol.mDrawBarIdx, shownTF(),
                                                      pixPerBar(), mSetting.currentHeight, dateTime);
    // A short series lies after empty slots: the crosshair moves with its bars.
    mState.mTapPoint = point ? *point + QPointF(xOfBar(mSymbol.mDrawBarIdx), 0.0) : QPointF();
}

// --- the data ---

QCoro::Task<> ChartSession::loadData() {
    if (!mSymbol.mT1Bars.empty()) {
        co_return;
    }
    const std::shared_ptr<StopHandle> shared = sharedLoop();
    Symbol &symbol = mSymbol;
    const std::weak_ptr<int> alive = symbol.aliveToken();
    const std::weak_ptr<int> self = mAlive;
    symbol.mTF = shownTF();
    showLoading(true, text(u"msg", u"downloading_data"));
    const bool ok = co_await loadSymbol(symbol);
    if (self.expired() || alive.expired()) {
        co_return;
    }
    if (!ok) {
        spdlog::error("loadData for {} failed", symbol.mName);
        co_await loadSymbol(symbol);
        if (self.expired() || alive.expired()) {
            co_return;
        }
    }
    symbol.mLoadingData = false;
    showLoading(false, QString());
    historyLoaded();
    if (ok) {
        startOrShareLoop(shared);
    }
    if (symbolServices().getSymInfo) {
        symbolServices().getSymInfo(symbol);
    }
    if (symbol.mWindow != nullptr) {
        symbol.mWindow->redraw();
    }
}

// The update loop handle of another chart on the same symbol name, whose symbol is saved first so
// that this one reads what it has; none when no other chart has one.
std::shared_ptr<StopHandle> ChartSession::sharedLoop() const {
    for (ChartSession *other : peers ? peers() : std::vector<ChartSession *>{}) {
        Symbol &symbol = other->symbol();
        if (other != this && symbol.mName == mSymbol.mName && symbol.mUpdaterScheduler) {
            symbol.save2File();
            return symbol.mUpdaterScheduler;
        }
    }
    return nullptr;
}

void ChartSession::showLoading(bool loading, const QString &status) {
    if (mSymbol.mWindow != nullptr) {
        mSymbol.mWindow->setStatusText(status);
        mSymbol.mWindow->setLoading(loading);
    }
}

void ChartSession::startOrShareLoop(std::shared_ptr<StopHandle> shared) {
    QString none;
    QString &unsubscribe = unsubName ? unsubName() : none;
    if (shared) {
        mSymbol.mUpdaterScheduler = std::move(shared);
        if (!unsubscribe.isEmpty()) {
            unsubCmd(unsubscribe);
        }
    } else {
        mSymbol.mUpdaterScheduler = startUpdateLoop(mSymbol, unsubscribe);
    }
    unsubscribe.clear();
}
