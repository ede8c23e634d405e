#pragma once

// A chart without a window: a symbol and its window setting, painted into an image by the chart
// painter. The export command, the painting tests and the benchmarks paint through it, the same
// way a chart window paints its body.

#include "chart/chartsession.h"
#include "chart/chartview.h"
#include "chart/chartwindowsetting.h"
#include "chart/chartwindowstate.h"
#include "core/bar.h"
#include "core/symbolwindow.h"

#include <QImage>
#include <QPointF>
#include <QSize>

#include <memory>
#include <vector>

class Symbol;

class OffscreenChart : public SymbolWindow {
public:
    // A chart of the setting's symbol, timeframe, zoom and pattern choice; the indicators are the
    // symbol's defaults until the setting's choices are applied (applyIdcSetting).
    explicit OffscreenChart(ChartWindowSetting setting);
    ~OffscreenChart() override;

    OffscreenChart(const OffscreenChart &) = delete;
    OffscreenChart &operator=(const OffscreenChart &) = delete;

    Symbol &chartSymbol() { return *mSymbol; }

    ChartSession &session() { return mSession; }

    ChartWindowSetting &setting() { return mSetting; }

    // Gives the symbol its bars: one-minute bars for an "m1" chart, else the bars of the chart's
    // timeframe and the latest one-minute bars (when none are given, the newest bar stands in for
    // them). The indicators are computed afresh; the first bars given open at the setting's first
    // drawn bar, as a window's first history does.
    void setBars(std::vector<Bar> bars, std::vector<Bar> minutes = {});

    // Resolves the frame for a body of size logical pixels, as after any change of the chart.
    const ChartFrame &resolve(QSize size);

    // The drawings painted over the chart (none by default).
    void setDrawings(std::vector<Drawing> drawings) { mDrawings = std::move(drawings); }

    // What the painter reads besides the frame.
    ChartView view();

    // Paints the chart body into an image of size logical pixels at the pixel ratio, on the
    // palette's background, after resolving its frame. The crosshair is the tap point.
    QImage render(QSize size, double devicePixelRatio = 1.0);

    // SymbolWindow
    Symbol *symbol() override { return mSymbol.get(); }

    [[nodiscard]] int windowTF() const override;

    [[nodiscard]] QPointF tapPoint() const override { return mState.mTapPoint; }

    void setTapPoint(QPointF point) override { mState.mTapPoint = point; }

    [[nodiscard]] BarDrawSize barDrawSize() const override { return mSession.drawnBarSize(); }

    [[nodiscard]] bool logPriceScale() const override { return mSession.logPrices(); }

    [[nodiscard]] bool useAllPatterns() const override { return mSetting.useAllPatterns; }

    [[nodiscard]] bool patternOn(const QString &code) const override { return mSetting.patternOn(code); }

    [[nodiscard]] int64_t lastUserActionTick() const override { return 0; }

    void setStatusText(const QString &text) override { mStatusText = text; }

    void setLoading(bool loading) override { mLoading = loading; }

    void redraw() override {}

    bool mFullInfo = false; // show the name lines, as a window does just after its symbol was set

private:
    ChartWindowSetting mSetting;
    std::unique_ptr<Symbol> mSymbol;
    ChartWindowState mState; // the crosshair; no symbol box, no gesture under way
    ChartSession mSession;
    QString mStatusText;
    bool mLoading = false;
    std::vector<Drawing> mDrawings;
};
