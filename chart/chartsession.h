#pragma once

// The model of one chart, apart from any widget: the window's setting and symbol, and the meaning
// of the gestures that move its viewport (pan, wheel, keys, zoom, pinch, divider). On a desktop
// the zoom is continuous and the chart stays filled (fillViewport); a phone keeps the presets and
// the viewport rules as they are. Every change
// resolves the viewport once into a ChartFrame before painting (the first drawn bar, the live flag,
// the layout of the body, the table offsets, a pending jump to a signal); the painter reads that
// frame and writes nothing. A window, an offscreen image and the export command drive the same
// model; the views only turn raw input into these calls and paint.

#include "chart/chartframe.h"
#include "chart/chartwindowstate.h"
#include "chart/viewport.h"

#include <QCoro/QCoroTask>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One zoom step of a key or a button (a wheel notch too) widens or narrows the bars by this factor.
inline constexpr double ZOOM_STEP = 1.25;

class ChartWindowSetting;
class StopHandle;
class Symbol;

class ChartSession {
public:
    ChartSession(ChartWindowSetting &setting, Symbol &symbol, ChartWindowState &state);

    [[nodiscard]] ChartWindowSetting &setting() const { return mSetting; }

    [[nodiscard]] Symbol &symbol() const { return mSymbol; }

    [[nodiscard]] ChartWindowState &state() const { return mState; }

    // Called when a jump to a signal moved the view (the window renews its idle counter).
    std::function<void()> onViewJumped;
    // The user acted at that tick (or, leaving the chart, is taken to have acted that long ago):
    // the zoom buttons show for a few ticks after it and an idle chart goes back live later.
    std::function<void(int64_t tick)> onUserAction;
    // Only the crosshair moved: the view repaints it over the chart it kept.
    std::function<void()> onCrosshairMoved;
    // The models of every chart window the manager lists, this one among them: they share the
    // crosshair's time and a symbol's update loop.
    std::function<std::vector<ChartSession *>()> peers;
    // The wire name of the previous symbol, which the window keeps when it changes the symbol: it is
    // unsubscribed once the new symbol's data arrive.
    std::function<QString &()> unsubName;

    // --- the data ---

    // Loads the history when the symbol has none (the window shows the wait meanwhile), then
    // shares the update loop of another chart on the same name or starts one, whose first command
    // carries the previous symbol's name.
    QCoro::Task<> loadData();

    // --- the pointer: taps, the long press, hovering and leaving ---

    // What a tap (a press released without a drag) asks of the view besides raising the window.
    enum class Tap {
        SignIn,      // it hit the offline glyph: sign in, nothing else
        LeaveSymBox, // suggestions were shown: they close, the keys go to the chart
        Crosshair,   // the crosshair moved to the tap
    };

    void tapDown(QPointF pos);
    Tap tapUp(QPointF pos);

    // Where the watchlist menu of a press held still opens: at the press.
    [[nodiscard]] QPointF longPress() const { return mState.mLastTapDown; }

    // The pointer hovers at pos: the crosshair follows it, and every other window's crosshair goes
    // to the time of the hovered bar.
    void hover(QPointF pos);

    // The pointer left the chart: no window keeps a crosshair, and the zoom buttons hide.
    void leave();

    // Places the crosshair at the bar holding the datetime (yyyymmddhhmmss), or clears it when
    // that time is not on screen.
    void crosshairTo(int64_t dateTime);

    // Renews the idle counter: now is the last user action.
    void userAction();

    // --- the frame ---

    // Something the chart shows changed: the next frame is resolved anew.
    void invalidate() { mFrame.reset(); }

    // The frame for a body of that size, resolved now when the chart changed since the last one.
    const ChartFrame &frame(QSizeF body);

    // --- the viewport ---

    // The body was resized.
    void resize(QSizeF body);

    [[nodiscard]] BarDrawSize barSize() const;

    // The bar size as indicators draw with it: their bars start at the wick offset, which for a
    // short series lying at the right includes the empty slots before its first bar.
    [[nodiscard]] BarDrawSize drawnBarSize() const;

    // Whether the zoom is continuous and the chart kept filled (a desktop).
    [[nodiscard]] bool fills() const;

    [[nodiscard]] double pixPerBar() const { return barSize().mPixPerBar; }

    // Bars that fit the chart's width (at least one): what a page key moves.
    [[nodiscard]] int64_t barsOnScreen() const;

    // The first drawn bar, resolved as the next paint would, so that a gesture starts from what is
    // on the screen.
    int64_t resolveFirst();

    // The index of the bar drawn at x in the body (it may lie outside the bars).
    [[nodiscard]] int64_t barAt(double x) const;

    // The x in the body where bar i is drawn.
    [[nodiscard]] double xOfBar(int64_t i) const;

    ViewStep pan(int64_t bars);
    ViewStep wheel(int64_t bars);
    ViewStep keyStep(int64_t bars);
    // One tick of a fling of step bars (positive: towards older bars); false when it must stop. A
    // desktop's fling stops where the chart would no longer be filled.
    bool flingStep(int step);
    void showFirst();
    void showLatest();
    // Back to the live edge: the newest bars, following new ones, on the automatic price range.
    void goLive();
    // Shows the bars from the first at or after dateTime; the newest ones for 0 or a time past
    // the last bar.
    void showFrom(int64_t dateTime);

    // The history arrived. The first time, a window restored from its setting opens at the stored
    // first drawn bar instead of the newest bars.
    void historyLoaded();

    // Another symbol or timeframe: a range set by hand and the stored first bar belonged to the
    // old series.
    void seriesChanged();
    // Zooms by presets steps (keys, buttons): on a desktop by a factor per step, keeping the newest
    // bar where it is while the chart is live (else the middle bar); on a phone to the next preset.
    ViewStep zoomBy(int presets);

    // Whether a zoom in (direction 1) or out (-1) would change anything.
    [[nodiscard]] bool canZoom(int direction) const;

    // A continuous zoom by factor that keeps the bar under x where it is (no x: as zoomBy). Zooming
    // out past the first loaded bar asks for older history (Older); the view then moves on in
    // olderLoaded.
    ViewStep zoomAt(std::optional<double> x, double factor);

    // Older history arrived after a step that asked for it: the view goes where that step wanted.
    void olderLoaded();

    // --- the price scale and the axes ---

    // Whether a body point lies on the price column (right of the price area) or on the time axis
    // (the label strip under the bars), as last resolved.
    [[nodiscard]] bool onPriceColumn(QPointF pos) const;
    [[nodiscard]] bool onTimeAxis(QPointF pos) const;

    // A drag on the price column by dy pixels: down stretches the range (the bars shrink), up
    // compresses it. The range is then set by hand and kept over new bars.
    void stretchPrices(double dy);

    // Back to the range fitted to the visible bars.
    void autoPrices();

    [[nodiscard]] bool manualPrices() const { return mManualPrices.has_value(); }

    [[nodiscard]] PriceMode priceMode() const;

    // The last frame maps prices by their logarithm (what overlays must follow).
    [[nodiscard]] bool logPrices() const { return mLast.prices.mode == PriceMode::Log; }

    // A linear, logarithmic or percent scale, stored in the window's setting.
    void setPriceMode(PriceMode mode);

    // A drag on the time axis by dx pixels: right widens the bars, left narrows them, keeping the
    // bar at the right edge of the chart where it is.
    ViewStep stretchTime(double dx);
    void endPinch(double scaleAcc);
    bool dragDivider(double &dividerY, double y);

private:
    ChartFrame resolved(QSizeF body);
    [[nodiscard]] bool onOfflineGlyph(QPointF pos) const;
    void syncCrosshairs(int64_t barIndex);
    void crosshairMoved();
    [[nodiscard]] int shownTF() const;
    [[nodiscard]] std::shared_ptr<StopHandle> sharedLoop() const;
    void showLoading(bool loading, const QString &status);
    void startOrShareLoop(std::shared_ptr<StopHandle> shared);
    [[nodiscard]] PriceScale fittedPrices(const Viewport &viewport) const;
    [[nodiscard]] Viewport viewportFor(double width) const;
    void setBarWidth(double width);
    void keepFilled();
    ViewStep towardsNewest(int64_t bars);
    void correctTableOffsets();
    void jumpToSignal(int fit);
    [[nodiscard]] double chartWidth() const;

    ChartWindowSetting &mSetting;
    Symbol &mSymbol;
    ChartWindowState &mState;
    QSizeF mBody;
    Viewport mViewport;       // as last resolved
    int64_t mOlderWanted = 0; // bars before the first loaded one a zoom wanted to show
    int64_t mStoredStart = 0; // the setting's first drawn bar, until the first history arrives
    std::optional<ChartFrame> mFrame;
    ChartFrame mLast;                                       // the last frame resolved, for hit tests
    std::optional<std::pair<double, double>> mManualPrices; // a range set by hand (lo, hi)
    std::shared_ptr<int> mAlive = std::make_shared<int>(0); // a load checks it after every wait
};
