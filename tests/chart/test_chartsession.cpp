// The chart model without widgets: how a desktop's continuous zoom, pan and resize move the
// viewport, and that a phone keeps the presets and its own rules.

#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "chart/chartsession.h"
#include "chart/priceframe.h"
#include "chartscenes.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "platform/formfactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

const QSize WIDE{1600, 900};

class ChartSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadChartFonts());
        installIndicatorFactory();
        appData.mSymsName = {QStringLiteral("VNM")};
        setFormFactor(FormFactor::Desktop);
    }

    void TearDown() override {
        setFormFactor(FormFactor::Desktop);
        appData.mSymsName.clear();
    }

    // A daily chart of count bars with no indicators, resolved once at size.
    static std::unique_ptr<OffscreenChart> daily(size_t count, QSize size = WIDE) {
        auto chart =
            scenes::chart(QStringLiteral("D1"), 1, scenes::pricePath(scenes::dailyOpens(count), 24000.0, 300.0, 3));
        scenes::enableOnly(chart->chartSymbol(), {});
        chart->resolve(size);
        return chart;
    }

    // The bars that fit a body of that width at the chart's bar width.
    static int64_t fitOf(OffscreenChart &chart, QSize size = WIDE) {
        return fitBars(size.width() - *appData.mWLabel, chart.session().pixPerBar());
    }
};

// The bar under the pointer stays under it, whichever way and however far the zoom goes.
TEST_F(ChartSessionTest, ZoomAtThePointerKeepsThatBarUnderIt) {
    struct Case {
        double x;
        double factor;
    };

    for (const Case c : {Case{300.0, 1.25}, Case{800.0, 0.8}, Case{1200.0, 2.0}, Case{100.0, 0.5}}) {
        const auto chart = daily(1200);
        ChartSession &session = chart->session();
        chart->chartSymbol().mDrawBarIdx = 600;
        chart->chartSymbol().mLive = false;
        chart->resolve(WIDE);
        const int64_t under = session.barAt(c.x);
        EXPECT_EQ(session.zoomAt(c.x, c.factor), ViewStep::Moved);
        const ChartFrame &frame = chart->resolve(WIDE);
        EXPECT_DOUBLE_EQ(session.pixPerBar(), 6.0 * c.factor) << c.x;
        EXPECT_EQ(session.barAt(c.x), under) << c.x << " x" << c.factor;
        EXPECT_EQ(frame.viewport.count, fitOf(*chart)) << "filled";
    }
}

// From the keyboard or a button the newest bar of a live chart stays at the right edge (four empty
// slots after it), and the chart stays live; the stored preset is the nearest one and the exact width is kept beside
// it.
TEST_F(ChartSessionTest, AKeyZoomKeepsTheNewestBarOfALiveChart) {
    const auto chart = daily(1200);
    ChartSession &session = chart->session();
    ASSERT_TRUE(chart->chartSymbol().mLive);
    for (const int steps : {1, 1, -3, -1}) {
        session.zoomBy(steps);
        const ChartFrame &frame = chart->resolve(WIDE);
        EXPECT_TRUE(chart->chartSymbol().mLive);
        EXPECT_EQ(frame.viewport.first + frame.viewport.count, 1200) << "the newest bar stays at the right";
        EXPECT_EQ(frame.viewport.count, fitOf(*chart)) << "four empty slots after it";
    }
    EXPECT_DOUBLE_EQ(chart->setting().barWidth, 6.0 * std::pow(ZOOM_STEP, -2));
    EXPECT_EQ(chart->setting().barDrawSzIdx, 0) << "3.84 pixels is nearest the 4-pixel preset";
}

// Zooming out at the oldest loaded bar asks for older history instead of leaving the left empty,
// and the zoom stops at the narrowest bars.
TEST_F(ChartSessionTest, ZoomingOutAtTheFirstBarAsksForOlderHistory) {
    const auto chart = daily(1200);
    ChartSession &session = chart->session();
    chart->chartSymbol().mDrawBarIdx = 10;
    chart->chartSymbol().mLive = false;
    chart->resolve(WIDE);
    EXPECT_EQ(session.zoomAt(800.0, 0.5), ViewStep::Older);
    const ChartFrame &frame = chart->resolve(WIDE);
    EXPECT_EQ(frame.viewport.first, 0);
    EXPECT_EQ(frame.viewport.count, fitOf(*chart)) << "never empty space while the bars last";
    for (int i = 0; i < 10; ++i) {
        session.zoomAt(800.0, 0.5);
    }
    EXPECT_DOUBLE_EQ(session.pixPerBar(), MIN_BAR_WIDTH);
    EXPECT_EQ(session.zoomAt(800.0, 0.5), ViewStep::Held);
}

// A series shorter than the chart lies against the right, its newest bar where a live chart has
// it; zooming out never moves it off that edge.
TEST_F(ChartSessionTest, AShortSeriesIsAnchoredRight) {
    const auto chart = daily(52);
    ChartSession &session = chart->session();
    const ChartFrame &frame = chart->resolve(WIDE);
    const int64_t fit = fitOf(*chart);
    EXPECT_EQ(frame.viewport.first, 0);
    EXPECT_EQ(frame.viewport.count, 52);
    EXPECT_EQ(frame.viewport.lead, fit - 52);
    EXPECT_DOUBLE_EQ(session.xOfBar(51), static_cast<double>(fit - 1) * session.pixPerBar());
    EXPECT_EQ(session.barAt(session.xOfBar(0)), 0);
    EXPECT_DOUBLE_EQ(session.drawnBarSize().mWickOffset, 2.0 + frame.leadX()) << "indicators draw beside the bars";
}

// Widening or narrowing a live chart keeps it live and filled.
TEST_F(ChartSessionTest, AResizedLiveChartStaysLiveAndFilled) {
    const auto chart = daily(1200, QSize(800, 600));
    for (const QSize size : {QSize(1600, 900), QSize(500, 300), QSize(1900, 900)}) {
        const ChartFrame &frame = chart->resolve(size);
        EXPECT_TRUE(chart->chartSymbol().mLive) << size.width();
        EXPECT_EQ(frame.viewport.count, fitOf(*chart, size)) << size.width();
        EXPECT_EQ(frame.viewport.first + frame.viewport.count, 1200) << size.width();
    }
}

// A pan or a wheel turn towards the newest bars stops at four empty slots; towards the oldest it
// asks for older history at the first loaded bar.
TEST_F(ChartSessionTest, PanAndWheelStopAtTheEnds) {
    struct Case {
        const char *what;
        int64_t start;
        bool wheel;
        int64_t bars; // pan: positive older; wheel: positive newer
        ViewStep step;
        int64_t first; // -1: the newest screen
    };

    const std::vector<Case> cases{
        {"pan newer past the end", 900, false, -400, ViewStep::Moved, -1},
        {"wheel newer past the end", 900, true, 400, ViewStep::Moved, -1},
        {"pan older past the start", 5, false, 10, ViewStep::Older, 5},
        {"wheel older past the start", 5, true, -10, ViewStep::Older, 5},
        {"pan older inside", 500, false, 10, ViewStep::Moved, 490},
    };
    for (const Case &c : cases) {
        const auto chart = daily(1200);
        ChartSession &session = chart->session();
        chart->chartSymbol().mDrawBarIdx = c.start;
        chart->chartSymbol().mLive = false;
        chart->resolve(WIDE);
        EXPECT_EQ(c.wheel ? session.wheel(c.bars) : session.pan(c.bars), c.step) << c.what;
        const ChartFrame &frame = chart->resolve(WIDE);
        EXPECT_EQ(frame.viewport.first, c.first < 0 ? 1200 - fitOf(*chart) : c.first) << c.what;
        EXPECT_EQ(frame.viewport.count, fitOf(*chart)) << c.what;
    }
}

// A fling towards the newest bars stops where the chart is full; towards the oldest at the first.
TEST_F(ChartSessionTest, AFlingStopsAtTheEnds) {
    const auto chart = daily(1200);
    ChartSession &session = chart->session();
    const int64_t newest = 1200 - fitOf(*chart);
    chart->chartSymbol().mDrawBarIdx = newest - 7;
    chart->chartSymbol().mLive = false;
    EXPECT_TRUE(session.flingStep(-FLING_BARS));
    EXPECT_FALSE(session.flingStep(-FLING_BARS));
    EXPECT_EQ(chart->chartSymbol().mDrawBarIdx, newest);
    chart->chartSymbol().mDrawBarIdx = 3;
    EXPECT_FALSE(session.flingStep(FLING_BARS));
    EXPECT_EQ(chart->chartSymbol().mDrawBarIdx, 0);
}

// Each scale maps a price to a height and back; the logarithmic one gives equal ratios equal
// distances, the percent one counts from the first visible close.
TEST_F(ChartSessionTest, LogAndPercentScalesMapPricesAndBack) {
    struct Case {
        PriceMode mode;
        const char *stored;
    };

    for (const Case c :
         {Case{PriceMode::Linear, "linear"}, Case{PriceMode::Log, "log"}, Case{PriceMode::Percent, "percent"}}) {
        const auto chart = daily(300);
        chart->session().setPriceMode(c.mode);
        EXPECT_EQ(chart->setting().priceScale, QLatin1String(c.stored));
        const ChartFrame &frame = chart->resolve(WIDE);
        ASSERT_EQ(frame.prices.mode, c.mode);
        PriceFrame price;
        price.height = frame.layout.priceHeight;
        price.scale = frame.prices;
        price.lo = frame.prices.lo;
        price.hi = frame.prices.hi;
        price.k = price.height / (price.scale.along(price.hi) - price.scale.along(price.lo));
        for (const double p : {price.lo, (price.lo + price.hi) / 2.0, price.hi}) {
            EXPECT_NEAR(price.price(price.y(p)), p, 1e-6 * p) << c.stored;
        }
        EXPECT_NEAR(price.y(price.lo), price.height, 1e-9);
        EXPECT_NEAR(price.y(price.hi), 0.0, 1e-9);
        const double a = price.lo * 1.01;
        const double ratioStep = price.y(a) - price.y(a * 1.005);
        const double ratioStepHigher = price.y(a * 1.005) - price.y(a * 1.005 * 1.005);
        if (c.mode == PriceMode::Log) {
            EXPECT_NEAR(ratioStep, ratioStepHigher, 1e-9);
        } else {
            EXPECT_LT(ratioStep, ratioStepHigher);
        }
        const double first = chart->chartSymbol().getDrawBars()[static_cast<size_t>(frame.viewport.first)].mClose;
        EXPECT_DOUBLE_EQ(frame.prices.base, first);
        EXPECT_NEAR(frame.prices.percentOf(first * 1.1), 10.0, 1e-9);
    }
}

// A range stretched by hand stays when a new bar arrives, until the automatic scale is back.
TEST_F(ChartSessionTest, AManualRangeSurvivesANewBar) {
    const auto chart = daily(300);
    ChartSession &session = chart->session();
    const PriceScale fitted = chart->resolve(WIDE).prices;
    session.stretchPrices(-100.0); // up: the range shrinks around its middle
    const PriceScale manual = chart->resolve(WIDE).prices;
    EXPECT_TRUE(manual.manual);
    EXPECT_GT(manual.lo, fitted.lo);
    EXPECT_LT(manual.hi, fitted.hi);
    EXPECT_NEAR((manual.lo + manual.hi) / 2.0, (fitted.lo + fitted.hi) / 2.0, 1e-6 * fitted.hi);
    Bar spike = chart->chartSymbol().mTnBars.back();
    spike.mDateTime += 1000000;
    spike.mHigh = fitted.hi * 2.0;
    chart->chartSymbol().mTnBars.push_back(spike);
    const PriceScale afterBar = chart->resolve(WIDE).prices;
    EXPECT_DOUBLE_EQ(afterBar.lo, manual.lo);
    EXPECT_DOUBLE_EQ(afterBar.hi, manual.hi);
    session.autoPrices();
    const PriceScale automatic = chart->resolve(WIDE).prices;
    EXPECT_FALSE(automatic.manual);
    EXPECT_GT(automatic.hi, spike.mHigh) << "fitted to the new bar";
}

// A phone keeps the presets, the left-aligned short series and the phone's own viewport rules.
TEST_F(ChartSessionTest, APhoneKeepsThePresets) {
    setFormFactor(FormFactor::Phone);
    const auto chart = daily(52);
    ChartSession &session = chart->session();
    session.zoomBy(1);
    EXPECT_EQ(chart->setting().barDrawSzIdx, 2);
    EXPECT_DOUBLE_EQ(chart->setting().barWidth, 0.0);
    session.zoomAt(300.0, 0.9);
    EXPECT_EQ(chart->setting().barDrawSzIdx, 1) << "a phone's zoom goes by whole presets";
    const ChartFrame &frame = chart->resolve(WIDE);
    EXPECT_EQ(frame.viewport.lead, 0);
    EXPECT_EQ(frame.viewport.first, 0);
}

} // namespace

// The setting's first drawn bar is shown once the first history arrives, as a window restored
// from its setting opens; never for a series that replaced the stored one, nor after a reset.
TEST_F(ChartSessionTest, TheStoredFirstBarIsShownOnceTheFirstHistoryArrives) {
    const std::vector<Bar> bars = scenes::pricePath(scenes::dailyOpens(1200), 24000.0, 300.0, 3);
    const int64_t stored = bars[300].mDateTime;
    for (const bool replaced : {false, true}) {
        ChartWindowSetting setting;
        setting.sym = QStringLiteral("VNM");
        setting.tf = QStringLiteral("D1");
        setting.firstBarTime = stored;
        OffscreenChart chart(setting);
        if (replaced) {
            chart.session().seriesChanged();
        }
        chart.setBars(bars);
        const ChartFrame &opened = chart.resolve(WIDE);
        const Symbol &symbol = chart.chartSymbol();
        EXPECT_EQ(symbol.mLive, replaced) << replaced;
        EXPECT_EQ(replaced ? opened.viewport.first + opened.viewport.count : opened.viewport.first,
                  replaced ? 1200 : 300)
            << replaced;
        EXPECT_EQ(chart.setting().firstBarTime, replaced ? 0 : stored) << replaced;

        chart.session().stretchPrices(80.0);
        chart.session().goLive();
        const ChartFrame &frame = chart.resolve(WIDE);
        EXPECT_TRUE(symbol.mLive) << "a reset goes back to the newest bars";
        EXPECT_EQ(frame.viewport.first + frame.viewport.count, 1200);
        EXPECT_FALSE(frame.prices.manual) << "on the fitted range";
        EXPECT_EQ(chart.setting().firstBarTime, 0);
    }
}

// The pointer's meaning without a widget: a tap sets the crosshair unless suggestions are shown, a
// hover takes every other chart's crosshair to the hovered bar's time, and leaving clears them all
// and dates the last action back, so that the zoom buttons hide.
TEST_F(ChartSessionTest, TapHoverAndLeaveMoveTheCrosshairsOfEveryChart) {
    const int64_t tick = appData.mTick;
    appData.mTick = 500;
    const auto a = daily(1200);
    const auto b = daily(1200);
    const std::vector<ChartSession *> both{&a->session(), &b->session()};
    std::map<ChartSession *, int64_t> acted;
    for (ChartSession *session : both) {
        session->peers = [both] { return both; };
        session->onUserAction = [&acted, session](int64_t at) { acted[session] = at; };
    }
    a->chartSymbol().mDrawBarIdx = 600;
    b->chartSymbol().mDrawBarIdx = 500;
    for (OffscreenChart *chart : {a.get(), b.get()}) {
        chart->chartSymbol().mLive = false;
        chart->resolve(WIDE);
    }
    ChartSession &first = a->session();

    first.state().mSuggestions = QStringList{QStringLiteral("VNM")};
    EXPECT_EQ(first.tapUp(QPointF(300, 200)), ChartSession::Tap::LeaveSymBox);
    EXPECT_TRUE(a->tapPoint().isNull());
    first.state().mSuggestions.clear();
    EXPECT_EQ(first.tapUp(QPointF(300, 200)), ChartSession::Tap::Crosshair);
    EXPECT_EQ(a->tapPoint(), QPointF(300, 200));
    EXPECT_EQ(acted[&first], 500);

    first.hover(QPointF(400, 250));
    EXPECT_EQ(a->tapPoint(), QPointF(400, 250));
    EXPECT_EQ(b->session().barAt(b->tapPoint().x()), first.barAt(400)) << "the same day in the other chart";
    EXPECT_DOUBLE_EQ(b->tapPoint().y(), b->setting().currentHeight - 2) << "below its price area";

    first.leave();
    EXPECT_TRUE(a->tapPoint().isNull());
    EXPECT_TRUE(b->tapPoint().isNull());
    EXPECT_EQ(acted[&b->session()], 495);
    appData.mTick = tick;
}
