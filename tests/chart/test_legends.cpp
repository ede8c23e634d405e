// The legends at the crosshair's bar: the values after each panel's caption and the price area's
// legend lines, as painted (a golden image) and as laid out for the painting and the clicks.

#include "analysis/chartpalette.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "chart/legends.h"
#include "chart/offscreenchart.h"
#include "chartscenes.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "goldenimage.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scenes::chart;
using scenes::enableOnly;
using scenes::indicator;

// The size every chart here is resolved and rendered at, so the golden image and the laid-out
// boxes agree.
constexpr QSize BODY(800, 600);
// The crosshair's x in pixels. barUnder turns it into the bar whose values the legends must show.
constexpr double CROSSHAIR_X = 300.0;

class LegendsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("VNM")})); }

    void TearDown() override {
        // Resets the global services and the symbol name list so the next test starts from
        // defaults.
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
    }

    std::unique_ptr<OffscreenChart> panelsChart() {
        auto offscreen = chart(QStringLiteral("m5"), 1,
                               scenes::fold(scenes::pricePath(scenes::sessionMinutes(2000), 52.0, 0.25, 3), 5));
        // Exactly five indicators are enabled, which is why the hit test expects five legend
        // lines.
        enableOnly(offscreen->chartSymbol(), {"Moving Average", "Bollinger Band", "Relative Strength Index", "MACD",
                                              "Average Directional Index"});
        return offscreen;
    }

    // The bar under the crosshair's x, counted from the chart's first drawn bar.
    static size_t barUnder(OffscreenChart &offscreen, double x) {
        const ChartFrame &frame = offscreen.resolve(BODY);
        // The viewport's first index plus the whole bars to x. For example, x 300 at 6 pixels per
        // bar gives lround(50) = 50 bars past viewport.first.
        return static_cast<size_t>(frame.viewport.first + std::lround(x / frame.barSize.mPixPerBar));
    }

    static QStringList texts(const LegendLine &line) {
        QStringList list;
        for (const LegendPiece &piece : line.pieces) {
            list << piece.text;
        }
        return list;
    }

    static const LegendLine &lineOf(const std::vector<LegendLine> &lines, const QString &name) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&name](const LegendLine &line) { return line.indicator == name; });
        EXPECT_NE(found, lines.end()) << name.toStdString();
        return *found;
    }

    LiveChannel mLive;
};

// Legend values carry a leading space before the formatted number, the form each laid-out piece
// must match.
QString shown(double value) {
    return QLatin1Char(' ') + formatLabel(value);
}

TEST_F(LegendsTest, PanelCaptionsShowTheValuesAtTheCrosshairBar) {
    const auto offscreen = panelsChart();
    offscreen->render(BODY); // resolves the viewport
    offscreen->setTapPoint(QPointF(CROSSHAIR_X, 100.0));
    EXPECT_TRUE(matchesGolden(offscreen->render(BODY), QStringLiteral("panel_captions")));

    Symbol &symbol = offscreen->chartSymbol();
    // An absolute bar index, the same index the indicators' series use, so their values at slot
    // are the ones the crosshair line must show.
    const size_t slot = barUnder(*offscreen, CROSSHAIR_X);
    const std::vector<LegendLine> lines = layoutLegends(offscreen->view(), offscreen->resolve(BODY));
    const auto &macd = dynamic_cast<const MACDIndicator &>(indicator(symbol, "MACD"));
    // MACD shows three values: the MACD line, the signal line and their difference.
    EXPECT_EQ(texts(lineOf(lines, macd.mName)), QStringList({shown(macd.mMACD[slot]), shown(macd.mSignal[slot]),
                                                             shown(macd.mMACD[slot] - macd.mSignal[slot])}));
    const auto &rsi = dynamic_cast<const RSIIndicator &>(indicator(symbol, "Relative Strength Index"));
    EXPECT_EQ(texts(lineOf(lines, rsi.mName)), QStringList({shown(rsi.mValues[slot])}));
    const auto &ma = dynamic_cast<const MAIndicator &>(indicator(symbol, "Moving Average"));
    EXPECT_EQ(texts(lineOf(lines, ma.mName)), QStringList({ma.getFullName(), shown(ma.mValues[slot])}))
        << "a price-area line: the name, then the value";
}

// Without a crosshair the legends read the newest bar; over a warm-up slot a line shows a dash.
TEST_F(LegendsTest, WithoutACrosshairTheNewestBarAndADashBeforeALineSettles) {
    const auto offscreen = panelsChart();
    Symbol &symbol = offscreen->chartSymbol();
    const auto &rsi = dynamic_cast<const RSIIndicator &>(indicator(symbol, "Relative Strength Index"));
    std::vector<LegendLine> lines = layoutLegends(offscreen->view(), offscreen->resolve(BODY));
    EXPECT_EQ(texts(lineOf(lines, rsi.mName)), QStringList({shown(rsi.mValues.back())}));

    // Drawing from bar 0 with live off and the session invalidated lets a crosshair at x 2 land on
    // a bar before any indicator has settled.
    symbol.mDrawBarIdx = 0; // the first bars, inside every warm-up
    symbol.mLive = false;
    offscreen->session().invalidate();
    offscreen->setTapPoint(QPointF(2.0, 100.0));
    lines = layoutLegends(offscreen->view(), offscreen->resolve(BODY));
    // Each unsettled value reads as a space and an en dash, so MACD's line holds three of them.
    const QString dash = QStringLiteral(" \u2013");
    EXPECT_EQ(texts(lineOf(lines, rsi.mName)), QStringList({dash}));
    EXPECT_EQ(texts(lineOf(lines, QStringLiteral("MACD"))), QStringList({dash, dash, dash}));
}

// A line's box is what a click hits; the panels' boxes lie on their captions, the price area's
// under the OHLC line, one below the other.
TEST_F(LegendsTest, EachLineIsHitOnItsOwnBox) {
    const auto offscreen = panelsChart();
    const ChartFrame &frame = offscreen->resolve(BODY);
    const std::vector<LegendLine> lines = layoutLegends(offscreen->view(), frame);
    ASSERT_EQ(lines.size(), 5U);
    // Hitting each line's own centre must return that line, so no box covers another's centre.
    for (const LegendLine &line : lines) {
        EXPECT_EQ(legendAt(lines, line.box.center()), line.indicator);
    }
    const LegendLine &ma = lineOf(lines, QStringLiteral("Moving Average"));
    const LegendLine &bands = lineOf(lines, QStringLiteral("Bollinger Band"));
    // The Bollinger box starts no more than one pixel above the bottom of the Moving Average box,
    // so price-area lines stack downwards.
    EXPECT_GE(bands.box.top(), ma.box.bottom() - 1.0);
    // MACD's caption box must start above the bottom of the second panel below the price area.
    EXPECT_LT(lineOf(lines, QStringLiteral("MACD")).box.top(), frame.layout.priceHeight + frame.layout.panelHeight * 2);
    // The middle of the price area holds no box, so a click there finds no line.
    EXPECT_EQ(legendAt(lines, QPointF(BODY.width() / 2.0, frame.layout.priceHeight / 2.0)), std::nullopt);
}

TEST_F(LegendsTest, ALineColourIsMadeToStandOutFromItsGround) {
    // On this light ground a light line colour comes back darker, while black is left as it is.
    const QRgb background = 0xFFE0E0E0;
    const QColor silver = QColor::fromRgba(readableColour(0xFFC0C0C0, background));
    EXPECT_LT(silver.lightness(), QColor::fromRgba(0xFFC0C0C0).lightness());
    EXPECT_EQ(readableColour(0xFF000000, background), 0xFF000000U) << "a dark colour stays as it is";

    // The dark theme's ground lifts a dim line colour instead of darkening it further.
    const QRgb dark = darkChartPalette().mBodyBackground;
    const QColor brown = QColor::fromRgba(readableColour(0xFF6D4C41, dark));
    EXPECT_GT(brown.lightness(), QColor::fromRgba(0xFF6D4C41).lightness());
    EXPECT_EQ(readableColour(0xFFFFFFFF, dark), 0xFFFFFFFFU) << "a light colour stays as it is";
}

} // namespace
