// The dark theme's chart: golden images of candles, panels, the crosshair and the legend lines at
// pixel ratios 1 and 2, painted from the same fixed bars as the light ones.

#include "analysis/chartpalette.h"
#include "chartscenes.h"
#include "core/appdata.h"
#include "core/symbolservices.h"
#include "goldenimage.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using scenes::chart;
using scenes::enableOnly;

class DarkChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("EURUSD"), QStringLiteral("VNM")}));
        installChartPalette(darkChartPalette());
    }

    void TearDown() override {
        installChartPalette(lightChartPalette());
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
    }

    LiveChannel mLive;
};

std::vector<Bar> minuteBars(size_t count, uint32_t seed) {
    return scenes::pricePath(scenes::sessionMinutes(count), 52.0, 0.25, seed);
}

struct DarkScene {
    const char *golden;
    std::function<std::unique_ptr<OffscreenChart>()> make;
    QSize size;
    double ratio;
};

std::unique_ptr<OffscreenChart> candles() {
    auto offscreen = chart(QStringLiteral("m1"), 2, minuteBars(300, 1));
    enableOnly(offscreen->chartSymbol(), {});
    return offscreen;
}

// Overlays, four panels and the crosshair in the RSI panel with its legend lines.
std::unique_ptr<OffscreenChart> panels() {
    auto offscreen = chart(QStringLiteral("m5"), 1, scenes::fold(minuteBars(2000, 3), 5));
    enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band", "Trend", "Relative Strength Index",
                                          "MACD", "Stochastic Oscillator", "Average Directional Index"});
    offscreen->setTapPoint(QPointF(300.0, 420.0));
    return offscreen;
}

std::unique_ptr<OffscreenChart> crosshair() {
    auto offscreen = chart(QStringLiteral("m1"), 3, minuteBars(300, 6));
    enableOnly(offscreen->chartSymbol(), {"Moving Average"});
    offscreen->render(QSize(640, 400)); // resolves the viewport
    offscreen->setTapPoint(QPointF(300.0, 180.0));
    return offscreen;
}

TEST_F(DarkChartTest, CandlesPanelsAndTheCrosshairAtPixelRatiosOneAndTwo) {
    const std::vector<DarkScene> scenes{
        {"dark_candles", candles, {640, 360}, 1.0},     {"dark_candles_dpr2", candles, {480, 270}, 2.0},
        {"dark_panels", panels, {800, 600}, 1.0},       {"dark_panels_dpr2", panels, {800, 600}, 2.0},
        {"dark_crosshair", crosshair, {640, 400}, 1.0}, {"dark_crosshair_dpr2", crosshair, {640, 400}, 2.0},
    };
    for (const DarkScene &scene : scenes) {
        const QImage image = scene.make()->render(scene.size, scene.ratio);
        EXPECT_EQ(image.size(), scene.size * scene.ratio) << scene.golden;
        EXPECT_TRUE(matchesGolden(image, QString::fromLatin1(scene.golden)));
        // The ground is the dark theme's: the picture is not the light one repainted.
        EXPECT_EQ(image.pixel(2, image.height() / 2) | 0xFF000000, darkChartPalette().mBodyBackground | 0xFF000000)
            << scene.golden;
    }
}

// The default black falling candles would vanish on the dark ground: they get the light outline,
// and the user's own colours stay what the user chose.
TEST_F(DarkChartTest, ACandleAsDarkAsTheGroundIsOutlinedAndKeepsItsColour) {
    const ChartPalette dark = darkChartPalette();
    EXPECT_EQ(dark.candleOutline(0xFF000000, relativeLuminance(0xFF000000)), dark.mDarkOutline);
    EXPECT_EQ(dark.candleOutline(0xFFFFFFFF, relativeLuminance(0xFFFFFFFF)), 0xFFFFFFFFU);
    EXPECT_EQ(dark.candleOutline(0xFF26A69A, relativeLuminance(0xFF26A69A)), 0xFF26A69AU);
    const ChartPalette light = lightChartPalette();
    EXPECT_EQ(light.candleOutline(0xFFFFFFFF, relativeLuminance(0xFFFFFFFF)), light.mLightOutline);
    EXPECT_EQ(light.candleOutline(0xFF000000, relativeLuminance(0xFF000000)), 0xFF000000U);
}

} // namespace
