// The chart painter: golden images of whole charts painted from fixed bars with the packaged
// fonts, and the rules a picture shows less well (the failure rule, the viewport it leaves, the
// layout it writes back, the table offsets it corrects).

#include "../logcapture.h"
#include "analysis/chartpalette.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/ichimokuindicator.h"
#include "analysis/patterns.h"
#include "chart/chartfonts.h"
#include "chart/chartlayers.h"
#include "chart/chartpainter.h"
#include "chart/patternmarks.h"
#include "chart/priceframe.h"
#include "chartscenes.h"
#include "core/appdata.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "goldenimage.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <QDateTime>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace {

using scenes::chart;
using scenes::enableOnly;

class ChartPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("EURUSD"), QStringLiteral("VNM")}));
    }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
        appData.mTrade.clear();
        appData.setUpBarColor(0xFFFFFFFF);
        appData.setDownBarColor(0xFF000000);
        appData.mLastDataMs = 0;
    }

    LiveChannel mLive; // the live look, unless a test drops it
};

std::vector<Bar> minuteBars(size_t count, uint32_t seed = 1) {
    return scenes::pricePath(scenes::sessionMinutes(count), 52.0, 0.25, seed);
}

std::vector<Bar> dailyBars(size_t count, uint32_t seed = 2) {
    return scenes::pricePath(scenes::dailyOpens(count), 24000.0, 300.0, seed);
}

// The drawn index of the first bar in view where patterns end, for the crosshair.
std::optional<int> barWithPatterns(OffscreenChart &offscreen, int fromRight) {
    Symbol &symbol = offscreen.chartSymbol();
    const std::vector<Bar> &bars = symbol.getDrawBars();
    const auto last = static_cast<int>(bars.size()) - 1 - fromRight;
    for (int k = last; k > last - 60; --k) {
        if (!getPatterns(symbol, k, bars).empty()) {
            return k - static_cast<int>(symbol.mDrawBarIdx);
        }
    }
    return std::nullopt;
}

TEST_F(ChartPainterTest, CandlesAndVolume) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(300));
    enableOnly(offscreen->chartSymbol(), {});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 360)), QStringLiteral("candles_volume")));
}

// A year of weekly bars is shorter than the chart: it lies against the price scale, its moving
// average and RSI beside its bars.
TEST_F(ChartPainterTest, AShortWeeklySeriesIsAnchoredRight) {
    std::vector<int64_t> weeks;
    const std::vector<int64_t> days = scenes::dailyOpens(52 * 5);
    for (size_t i = 0; i < days.size(); i += 5) {
        weeks.push_back(days[i]);
    }
    const auto offscreen = chart(QStringLiteral("W1"), 1, scenes::pricePath(weeks, 24000.0, 900.0, 5));
    enableOnly(offscreen->chartSymbol(), {"Moving Average", "Relative Strength Index"});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(900, 400)), QStringLiteral("short_weekly_right")));
}

// Zoomed out to two pixels a bar, the chart is full of bars from edge to edge.
TEST_F(ChartPainterTest, AZoomedOutChartIsFullOfBars) {
    const auto offscreen = chart(QStringLiteral("D1"), 1, dailyBars(1200, 9));
    enableOnly(offscreen->chartSymbol(), {"Moving Average"});
    offscreen->setting().barWidth = 2.0;
    const QImage image = offscreen->render(QSize(900, 400));
    const ChartFrame &frame = offscreen->session().frame(QSizeF(900, 400));
    EXPECT_EQ(frame.viewport.first + frame.viewport.count, 1200);
    EXPECT_EQ(frame.viewport.count, fitBars(frame.chartWidth, 2.0));
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("zoomed_out_full")));
}

// A long rise on a logarithmic scale (the moving average and the bands follow it) and on a
// percent scale counted from the first visible close.
TEST_F(ChartPainterTest, LogarithmicAndPercentScales) {
    struct Case {
        PriceMode mode;
        const char *golden;
    };

    std::vector<Bar> bars = scenes::pricePath(scenes::dailyOpens(300), 20.0, 0.2, 4);
    for (size_t i = 0; i < bars.size(); ++i) {
        const double growth = std::pow(1.005, static_cast<double>(i));
        bars[i].mOpen *= growth;
        bars[i].mHigh *= growth;
        bars[i].mLow *= growth;
        bars[i].mClose *= growth;
    }
    for (const Case c : {Case{PriceMode::Log, "log_scale"}, Case{PriceMode::Percent, "percent_scale"}}) {
        const auto offscreen = chart(QStringLiteral("D1"), 2, bars);
        enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band"});
        offscreen->setting().barWidth = 2.5;
        offscreen->session().setPriceMode(c.mode);
        EXPECT_TRUE(matchesGolden(offscreen->render(QSize(800, 400)), QString::fromLatin1(c.golden)));
    }
}

TEST_F(ChartPainterTest, OverlaysWithOnePanel) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(300));
    enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band", "Relative Strength Index"});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 400)), QStringLiteral("overlays_one_panel")));
}

TEST_F(ChartPainterTest, OverlaysWithOnePanelAtPixelRatioTwo) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(300));
    enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band", "Relative Strength Index"});
    const QImage image = offscreen->render(QSize(480, 300), 2.0);
    EXPECT_EQ(image.size(), QSize(960, 600));
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("overlays_one_panel_dpr2")));
}

TEST_F(ChartPainterTest, OverlaysWithFourPanels) {
    const auto offscreen = chart(QStringLiteral("m5"), 1, scenes::fold(minuteBars(2000, 3), 5));
    enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band", "Trend", "Relative Strength Index",
                                          "MACD", "Stochastic Oscillator", "Average Directional Index"});
    // In the third panel (RSI; panels follow the indicator list): its value there is labelled.
    offscreen->setTapPoint(QPointF(300.0, 420.0));
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(800, 600)), QStringLiteral("overlays_four_panels")));
}

// Offline, the last-price tag is grey with the time of the last data beside it, and a banner
// across the top says so; back online, both are gone.
TEST_F(ChartPainterTest, OfflineGreysTheLastPriceAndShowsTheBanner) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(300));
    enableOnly(offscreen->chartSymbol(), {});
    const QImage live = offscreen->render(QSize(640, 360));
    appData.mLastDataMs = QDateTime(QDate(2021, 8, 3), QTime(10, 41, 7)).toMSecsSinceEpoch();
    mLive.drop();
    const QImage offline = offscreen->render(QSize(640, 360));
    EXPECT_TRUE(matchesGolden(offline, QStringLiteral("offline_banner")));
    const QRgb banner = offline.pixel(5, 3);
    EXPECT_LT(qGray(banner), 100) << "the banner's dark strip at the top";
    EXPECT_GT(qGray(live.pixel(5, 3)), 200) << "no banner while live";
    EXPECT_TRUE(matchesGolden(live, QStringLiteral("candles_volume"))) << "live, the chart is the plain one";

    // The volume line moves under the banner: no black text on the strip, all of it below.
    const int strip = static_cast<int>(*appData.mHLabel);
    const auto blackIn = [&offline](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 80; ++x) {
                count += qGray(offline.pixel(x, y)) < 40 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_EQ(blackIn(0, strip), 0) << "nothing of the volume line on the banner";
    EXPECT_GT(blackIn(strip, 2 * strip + 4), 20) << "the volume line under it";
}

// WCAG's relative luminance of an opaque colour.
double luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ChartPainterTest, TheCrosshairStandsOutOnEveryBackground) {
    const ChartPalette &palette = chartPalette();
    for (const QRgb background : {palette.mBackground, palette.mBodyBackground}) {
        EXPECT_GE(contrast(palette.mCrosshairLine, background), 3.0) << std::hex << background;
    }
}

// The crosshair is dashed and lies over the candles: its column shows its colour in dashes down
// the whole price area, inside the candles too.
TEST_F(ChartPainterTest, TheCrosshairIsDashedOverTheBars) {
    const auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 6));
    enableOnly(offscreen->chartSymbol(), {});
    offscreen->render(QSize(640, 400)); // resolves the viewport
    offscreen->setTapPoint(QPointF(300.0, 180.0));
    const QImage image = offscreen->render(QSize(640, 400));
    EXPECT_TRUE(matchesGolden(image, QStringLiteral("crosshair_default_palette")));

    const QRgb line = chartPalette().mCrosshairLine;
    int best = -1;
    int bestCount = 0;
    for (int x = 290; x < 320; ++x) {
        int count = 0;
        for (int y = 0; y < 340; ++y) {
            count += image.pixel(x, y) == line ? 1 : 0;
        }
        if (count > bestCount) {
            best = x;
            bestCount = count;
        }
    }
    ASSERT_GE(best, 0) << "no crosshair column";
    // Dashes of 4 and gaps of 3: four sevenths of the column, none of it hidden by a candle.
    EXPECT_NEAR(bestCount, 340 * 4 / 7, 12);
    int runs = 0;
    for (int y = 1; y < 340; ++y) {
        runs += image.pixel(best, y) == line && image.pixel(best, y - 1) != line ? 1 : 0;
    }
    EXPECT_GE(runs, 40) << "dashes, not a solid line";
}

// The whole history of an index near 1,280 in view: the MACD panel is scaled by its settled
// values, not by the warm-up's fast average alone.
TEST_F(ChartPainterTest, MacdOfSixtyBarsScaledBySettledValues) {
    const auto offscreen = chart(QStringLiteral("D1"), 2, scenes::pricePath(scenes::dailyOpens(60), 1280.0, 12.0, 5));
    enableOnly(offscreen->chartSymbol(), {"MACD"});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 400)), QStringLiteral("macd_sixty_bars")));
}

TEST_F(ChartPainterTest, PatternsWithTheCrosshairAndTheirNames) {
    const auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 4));
    offscreen->setting().useAllPatterns = true;
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Trend"});
    symbol.mInfo1 = QStringLiteral("Vietnam Dairy Products");
    symbol.mInfo2 = QStringLiteral("Vinamilk");
    symbol.mInfo3 = QStringLiteral("HOSE");
    symbol.mInfo4 = QStringLiteral("Food");
    offscreen->mFullInfo = true;
    offscreen->render(QSize(640, 400)); // resolves the viewport
    const std::optional<int> marked = barWithPatterns(*offscreen, 5);
    ASSERT_TRUE(marked) << "the fixed bars hold patterns near their end";
    offscreen->setTapPoint(QPointF(*marked * 10.0, 150.0));
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 400)), QStringLiteral("patterns_crosshair")));
}

// Each mark lies where it is painted and names every pattern ending at its bar with its sense, for
// the tooltip a hover shows; away from the marks there is none.
TEST_F(ChartPainterTest, EachPatternMarkNamesItsPatternsAndTheirSense) {
    const auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 4));
    offscreen->setting().useAllPatterns = true;
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {});
    const QImage plain = offscreen->render(QSize(640, 400));
    const ChartFrame &frame = offscreen->resolve(QSize(640, 400));
    const std::vector<Bar> &bars = symbol.getDrawBars();
    const std::vector<PatternSpot> spots = patternSpots(symbol, bars, priceFrameOf(frame));
    ASSERT_FALSE(spots.empty());
    const ChartPalette &palette = chartPalette();
    for (const PatternSpot &spot : spots) {
        EXPECT_EQ(patternTipAt(spots, spot.centre), spot.tip);
        const int i = static_cast<int>(std::lround((spot.centre.x() - frame.barSize.mWickOffset) / 10.0));
        for (const Pattern &pattern : getPatterns(symbol, static_cast<int>(frame.viewport.first) + i, bars)) {
            const char *sense = pattern.mBullish > 0 ? "bullish" : (pattern.mBullish < 0 ? "bearish" : "neutral");
            EXPECT_TRUE(spot.tip.contains(pattern.mName + QStringLiteral(": ") + QLatin1String(sense)))
                << spot.tip.toStdString();
        }
        // Near the top of the circle a pixel shows the mark's colour.
        const std::array<QRgb, 3> colours{palette.mBullish, palette.mBearish, palette.mNeutral};
        int nearest = 255;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QRgb pixel =
                    plain.pixel(qRound(spot.centre.x()) + dx, qRound(spot.centre.y() - spot.radius) + dy);
                for (const QRgb colour : colours) {
                    nearest = std::min(nearest, channelDistance(pixel, colour));
                }
            }
        }
        const bool painted = nearest < 60;
        EXPECT_TRUE(painted) << "the circle is drawn around the spot";
    }
    EXPECT_EQ(patternTipAt(spots, QPointF(5.0, 395.0)), std::nullopt) << "nothing away from the marks";
}

// A window keeps the chart under and over the crosshair once a paint follows another with no
// change in between. Moving only the crosshair must then give exactly the picture of making those
// images anew, and within one level of a channel the one-pass paint.
TEST_F(ChartPainterTest, AKeptChartWithAMovedCrosshairIsExactlyAFreshPaint) {
    const auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 4));
    offscreen->setting().useAllPatterns = true;
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Trend", "Relative Strength Index"});
    symbol.mInfo1 = QStringLiteral("Vietnam Dairy Products");
    symbol.mInfo3 = QStringLiteral("HOSE");
    offscreen->mFullInfo = true;
    offscreen->render(QSize(640, 400)); // resolves the viewport
    const std::optional<int> marked = barWithPatterns(*offscreen, 5);
    ASSERT_TRUE(marked);
    const auto paint = [&](ChartLayers &layers, QPointF tap, qreal ratio) {
        offscreen->setTapPoint(tap); // the panels read it from the window, as a real one has it
        QImage image(QSize(640, 400) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::red); // whatever the paint leaves uncovered shows
        QPainter canvas(&image);
        layers.paint(canvas, ChartView{offscreen->setting(), symbol, tap, {}, false, true},
                     offscreen->session().frame(QSizeF(640, 400)), ratio, QColor::fromRgba(chartPalette().mBackground));
        return image;
    };
    // Over the price area, then inside the RSI panel, whose label column shows the crosshair's value.
    for (const QPointF tap : {QPointF(*marked * 10.0, 150.0), QPointF(*marked * 10.0, 350.0)}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << ratio << " at " << tap.y());
            ChartLayers kept;
            paint(kept, QPointF(120.0, 300.0), ratio); // one pass
            paint(kept, QPointF(200.0, 100.0), ratio); // the images are made
            const QImage moved = paint(kept, tap, ratio);
            ChartLayers fresh;
            const QImage onePass = paint(fresh, tap, ratio);
            EXPECT_TRUE(moved == paint(fresh, tap, ratio)) << "kept images against images made at this crosshair";
            ASSERT_EQ(moved.size(), onePass.size());
            int worst = 0;
            for (int y = 0; y < moved.height(); ++y) {
                for (int x = 0; x < moved.width(); ++x) {
                    worst = std::max(worst, channelDistance(moved.pixel(x, y), onePass.pixel(x, y)));
                }
            }
            EXPECT_LE(worst, 1);
            if (ratio == 1.0) {
                EXPECT_TRUE(onePass == offscreen->render(QSize(640, 400))) << "a first paint is the one-pass paint";
            }
        }
    }
}

// A paint of a part of the body (the depth table over it repainted) paints in one pass, clipped:
// exactly the pixels of a whole paint there, and the images are left to the next whole paint.
TEST_F(ChartPainterTest, APaintOfAPartGivesTheWholePaintsPixelsAndMakesNoImages) {
    const auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 4));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Trend", "Bollinger Band", "Relative Strength Index"});
    offscreen->render(QSize(640, 400)); // resolves the viewport
    const ChartView view{offscreen->setting(), symbol, QPointF(), {}, false, true};
    const ChartFrame &frame = offscreen->session().frame(QSizeF(640, 400));
    const QColor background = QColor::fromRgba(chartPalette().mBackground);
    ChartLayers layers;
    QImage whole(640, 400, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter canvas(&whole);
        layers.paint(canvas, view, frame, 1.0, background);
    }
    const std::vector<QRect> parts = {QRect(0, 0, 170, 100), QRect(500, 150, 140, 250), QRect(300, 390, 40, 10)};
    for (const QRect &part : parts) {
        QImage partly = whole;
        {
            QPainter wipe(&partly);
            wipe.fillRect(part, Qt::red); // whatever the part's paint leaves uncovered shows
        }
        {
            QPainter canvas(&partly);
            canvas.setClipRect(part);
            layers.paint(canvas, view, frame, 1.0, background, false);
        }
        EXPECT_TRUE(partly == whole) << part.x() << "," << part.y();
        EXPECT_FALSE(layers.kept()) << "a part makes no images";
    }
    QImage again(640, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter canvas(&again);
    layers.paint(canvas, view, frame, 1.0, background);
    EXPECT_TRUE(layers.kept()) << "the next whole paint makes them";
}

TEST_F(ChartPainterTest, IchimokuCloudCrossing) {
    std::vector<Bar> bars = dailyBars(160, 5);
    // A long rise, then a fall: span A crosses span B inside the view.
    for (size_t i = 0; i < bars.size(); ++i) {
        const double shift = i < 80 ? static_cast<double>(i) * 80.0 : (160.0 - static_cast<double>(i)) * 80.0;
        bars[i].mOpen += shift;
        bars[i].mHigh += shift;
        bars[i].mLow += shift;
        bars[i].mClose += shift;
    }
    const auto offscreen = chart(QStringLiteral("D1"), 1, bars);
    enableOnly(offscreen->chartSymbol(), {"Ichimoku"});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 360)), QStringLiteral("ichimoku_cloud")));
}

TEST_F(ChartPainterTest, LightUpBarsGetBlackOutlines) {
    appData.setUpBarColor(0xFFFFF9C4);   // light yellow: outlined in black
    appData.setDownBarColor(0xFFF44336); // red: outlined in itself
    const auto offscreen = chart(QStringLiteral("m1"), 4, minuteBars(120, 6));
    enableOnly(offscreen->chartSymbol(), {});
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(480, 300)), QStringLiteral("light_up_bars")));
}

TEST_F(ChartPainterTest, DailyMarks) {
    const auto offscreen = chart(QStringLiteral("D1"), 2, dailyBars(150, 7));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Pivot Point"});
    const std::vector<Bar> &bars = symbol.getDrawBars();
    appData.mTrade[QStringLiteral("VNM|D1|BUY")] = {Trade{bars[120].mDateTime, std::nullopt}};
    symbol.mBuyListDays = {static_cast<int>(bars[110].mDateTime / 1000000)};
    symbol.mDsDays = {static_cast<int>(bars[130].mDateTime / 1000000)};
    symbol.mSellListDays = {static_cast<int>(bars[140].mDateTime / 1000000)};
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 360)), QStringLiteral("daily_marks")));
}

TEST_F(ChartPainterTest, NoDataAndLoadingTexts) {
    const auto empty = chart(QStringLiteral("m1"), 2, {});
    EXPECT_TRUE(matchesGolden(empty->render(QSize(320, 160)), QStringLiteral("no_data")));
    empty->setLoading(true);
    empty->setStatusText(QStringLiteral("Downloading VNM"));
    EXPECT_TRUE(matchesGolden(empty->render(QSize(320, 160)), QStringLiteral("loading")));
}

TEST_F(ChartPainterTest, NothingWithoutSymbolNames) {
    appData.mSymsName.clear();
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(100));
    const QImage image = offscreen->render(QSize(200, 100));
    QImage blank(image.size(), image.format());
    blank.fill(Qt::white);
    EXPECT_EQ(image, blank);
}

// An overlay whose range cannot be read: the failure ends the price area, not the panels.
class BrokenOverlay : public Indicator {
public:
    BrokenOverlay()
        : Indicator(QStringLiteral("Broken")) {
        mEnabled = true;
    }

    bool updateData() override { return true; }

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    [[nodiscard]] std::pair<double, double> getMinMax(int /*first*/, int /*count*/) const override {
        throw std::runtime_error("no range");
    }
};

TEST_F(ChartPainterTest, AFailureInDrawBarsIsLoggedAndThePanelsAreStillPainted) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(200));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Relative Strength Index"});
    symbol.mIndicators.push_back(std::make_unique<BrokenOverlay>());
    const LogCapture log;
    const QImage image = offscreen->render(QSize(400, 300));
    EXPECT_TRUE(log.contains("drawBars no range")) << log.text();
    // One panel: a sixth of the body under a price area that stays blank.
    const double labelHeight = *appData.mHLabel;
    const int panelTop = static_cast<int>(300.0 - 300.0 / 6.0 - labelHeight);
    int darkInPanel = 0;
    int darkInPrice = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 200;
            (y > panelTop + 1 ? darkInPanel : darkInPrice) += dark ? 1 : 0;
        }
    }
    EXPECT_GT(darkInPanel, 300) << "the RSI panel: frame, caption and line";
    EXPECT_EQ(darkInPrice, 0) << "nothing of the price area";
}

TEST_F(ChartPainterTest, ThePaintResolvesTheViewportAndWritesTheLayoutBack) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(500));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Relative Strength Index"});
    offscreen->setting().hBarsRatio = 0.05;
    offscreen->setting().tableOffsetX = 1.5;
    offscreen->setting().tableOffsetY = -1.0;
    ASSERT_EQ(symbol.mDrawBarIdx, SHOW_LATEST);
    offscreen->render(QSize(800, 600));

    const double labelWidth = *appData.mWLabel;
    const double labelHeight = *appData.mHLabel;
    const auto fit = static_cast<int64_t>(std::lround((800.0 - labelWidth) / 8.0)) - 4;
    EXPECT_EQ(symbol.mDrawBarIdx, 500 - fit) << "the newest bars with four empty slots";
    EXPECT_TRUE(symbol.mLive);
    EXPECT_DOUBLE_EQ(offscreen->setting().hBarsRatio, (600.0 - 100.0 - labelHeight) / 600.0);
    EXPECT_DOUBLE_EQ(offscreen->setting().tableOffsetX, 0.0);
    EXPECT_DOUBLE_EQ(offscreen->setting().tableOffsetY, offscreen->setting().hBarsRatio);

    symbol.mDrawBarIdx = 100;
    symbol.mLive = false;
    offscreen->render(QSize(800, 600));
    EXPECT_EQ(symbol.mDrawBarIdx, 100) << "a chart scrolled back stays";
    EXPECT_FALSE(symbol.mLive);
}

// The model resolves the frame; painting it reads the frame and writes nothing back, so two paints
// of one frame give the same pixels and leave the setting and the viewport as they were, even with
// stale values the resolution would have corrected.
TEST_F(ChartPainterTest, PaintingAFrameTwiceGivesTheSamePixelsAndWritesNothing) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(500));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {"Relative Strength Index", "Moving Average"});
    const ChartFrame frame = offscreen->resolve(QSize(800, 600));
    ASSERT_TRUE(frame.drawable);
    symbol.mDrawBarIdx = 7;
    symbol.mLive = false;
    symbol.mSigToShow = SigInfo{symbol.getDrawBars()[200].mDateTime, 2, QStringLiteral("m1"), true};
    offscreen->setting().hBarsRatio = 0.05;
    offscreen->setting().tableOffsetY = -1.0;
    const auto paint = [&] {
        QImage image(QSize(800, 600), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter canvas(&image);
        ChartPainter(offscreen->view(), frame).paint(canvas);
        return image;
    };
    const QImage first = paint();
    EXPECT_TRUE(first == paint());
    EXPECT_EQ(symbol.mDrawBarIdx, 7);
    EXPECT_FALSE(symbol.mLive);
    EXPECT_TRUE(symbol.mSigToShow.has_value());
    EXPECT_DOUBLE_EQ(offscreen->setting().hBarsRatio, 0.05);
    EXPECT_DOUBLE_EQ(offscreen->setting().tableOffsetY, -1.0);
}

TEST_F(ChartPainterTest, AJumpToASignalShowsSixBarsBeforeIt) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(500));
    Symbol &symbol = offscreen->chartSymbol();
    const std::vector<Bar> &bars = symbol.getDrawBars();
    symbol.mSigToShow = SigInfo{bars[200].mDateTime + 12, 2, QStringLiteral("m1"), true};
    symbol.mLive = true;
    offscreen->render(QSize(800, 400));
    EXPECT_EQ(symbol.mDrawBarIdx, 194) << "seconds are ignored; six bars before the signal";
    EXPECT_FALSE(symbol.mSigToShow.has_value());

    symbol.mSigToShow = SigInfo{bars[300].mDateTime, 2, QStringLiteral("D1"), true};
    offscreen->render(QSize(800, 400));
    EXPECT_EQ(symbol.mDrawBarIdx, 194) << "a signal of another timeframe waits";
    EXPECT_TRUE(symbol.mSigToShow.has_value());
}

TEST_F(ChartPainterTest, ASignalAmongTheNewestBarsShowsTheNewestScreen) {
    const auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(500));
    Symbol &symbol = offscreen->chartSymbol();
    const std::vector<Bar> &bars = symbol.getDrawBars();
    symbol.mSigToShow = SigInfo{bars[495].mDateTime, 2, QStringLiteral("m1"), true};
    offscreen->render(QSize(800, 400));
    const auto fit = static_cast<int64_t>(std::lround((800.0 - *appData.mWLabel) / 8.0)) - 4;
    EXPECT_EQ(symbol.mDrawBarIdx, 500 - fit) << "no empty chart right of the signal";
    EXPECT_FALSE(symbol.mSigToShow.has_value());
}

int pixelsOf(const QImage &image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// The server dates a daily signal at midnight; a Vietnamese daily bar carries its first minute.
TEST_F(ChartPainterTest, ADailySignalDatedAtMidnightMarksTheBarOfItsDay) {
    const auto offscreen = chart(QStringLiteral("D1"), 2, dailyBars(150, 7));
    Symbol &symbol = offscreen->chartSymbol();
    enableOnly(symbol, {});
    const int64_t day = symbol.getDrawBars()[120].mDateTime / 1000000;
    const int unmarked = pixelsOf(offscreen->render(QSize(640, 360)), chartPalette().mBuyMark);
    appData.mTrade[QStringLiteral("VNM|D1|BUY")] = {Trade{day * 1000000, std::nullopt}};
    const int marked = pixelsOf(offscreen->render(QSize(640, 360)), chartPalette().mBuyMark);
    EXPECT_GT(marked, unmarked + 20);
}

} // namespace
