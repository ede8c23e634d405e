#pragma once

// The model of one chart, apart from any widget: the window's setting and symbol, and the meaning
// of the gestures that move its viewport (pan, wheel, keys, zoom, pinch, divider). Every change
// resolves the viewport once into a ChartFrame before painting (the first drawn bar, the live flag,
// the layout of the body, the table offsets, a pending jump to a signal); the painter reads that
// frame and writes nothing. A window, an offscreen image and the export command drive the same
// model; the views only turn raw input into these calls and paint.

#include "chart/chartframe.h"
#include "chart/viewport.h"

#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>

class ChartWindowSetting;
class Symbol;

class ChartSession {
public:
    ChartSession(ChartWindowSetting &setting, Symbol &symbol);

    [[nodiscard]] ChartWindowSetting &setting() const { return mSetting; }

    [[nodiscard]] Symbol &symbol() const { return mSymbol; }

    // Called when a jump to a signal moved the view (the window renews its idle counter).
    std::function<void()> onViewJumped;

    // --- the frame ---

    // Something the chart shows changed: the next frame is resolved anew.
    void invalidate() { mFrame.reset(); }

    // The frame for a body of that size, resolved now when the chart changed since the last one.
    const ChartFrame &frame(QSizeF body);

    // --- the viewport ---

    // The body was resized.
    void resize(QSizeF body);

    [[nodiscard]] const BarDrawSize &barSize() const;

    [[nodiscard]] double pixPerBar() const { return barSize().mPixPerBar; }

    // Bars that fit the chart's width (at least one): what a page key moves.
    [[nodiscard]] int64_t barsOnScreen() const;

    // The first drawn bar, resolved as the next paint would, so that a gesture starts from what is
    // on the screen.
    int64_t resolveFirst();

    ViewStep pan(int64_t bars);
    ViewStep wheel(int64_t bars);
    ViewStep keyStep(int64_t bars);
    void showFirst();
    void showLatest();
    void zoomBy(int presets);
    void endPinch(double scaleAcc);
    bool dragDivider(double &dividerY, double y);

private:
    ChartFrame resolved(QSizeF body);
    void correctTableOffsets();
    void jumpToSignal(int fit);
    [[nodiscard]] double chartWidth() const;

    ChartWindowSetting &mSetting;
    Symbol &mSymbol;
    QSizeF mBody;
    std::optional<ChartFrame> mFrame;
};
