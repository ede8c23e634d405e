// The themes on real widgets offscreen: the stored words, "System" following the desktop's
// palette, and a switch at run time repainting the chart windows and the pages that are open.

#include "analysis/chartpalette.h"
#include "chart/appstyle.h"
#include "chart/apptheme.h"
#include "chart/indicatorsetting.h"
#include "chartwindowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <map>

namespace {

// The share of an image's pixels that have exactly this colour.
double shareOf(const QImage &image, QRgb colour) {
    // Converting to RGB32 and masking off alpha compares colour only, so a translucent palette
    // entry still matches its opaque pixels.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            same += (rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    // The floor of 1 keeps an empty image from dividing by zero, giving a share of 0.
    return static_cast<double>(same) / std::max<qint64>(1, qint64(rgb.width()) * rgb.height());
}

// Restores the light theme and the default desktop palette, so a dark or System result never
// carries into later tests.
class AppThemeTest : public ChartWindowTest {
protected:
    void TearDown() override {
        applyTheme(Theme::Light);
        setDesktopPalette(QPalette());
        ChartWindowTest::TearDown();
    }
};

TEST(ThemeText, TheThreeWordsReadBackAndNothingElseReads) {
    for (const Theme theme : {Theme::Light, Theme::Dark, Theme::System}) {
        EXPECT_EQ(themeFromText(themeText(theme)), theme);
    }
    // Only the exact words read back: a different case, a trailing space, an unknown word, a
    // number or an empty string all give no theme.
    for (const char *bad : {"", "Dark", "dark ", "night", "1"}) {
        EXPECT_FALSE(themeFromText(QString::fromLatin1(bad))) << bad;
    }
}

TEST_F(AppThemeTest, SystemFollowsTheDesktopsWindowColour) {
    // Maps a desktop window colour to the darkness expected of System. Mid grey, 0x808080, is
    // expected to count as light.
    const std::map<QRgb, bool> desktops{{0xFFEFEFEF, false}, {0xFF2B2B2B, true}, {0xFF808080, false}};
    for (const auto &[window, dark] : desktops) {
        QPalette desktop;
        desktop.setColor(QPalette::Window, QColor::fromRgb(window));
        setDesktopPalette(desktop);
        // The theme is reapplied after each palette change, so System reads the new desktop
        // colour.
        applyTheme(Theme::System);
        EXPECT_EQ(isDarkTheme(), dark) << std::hex << window;
        EXPECT_EQ(chartPalette().mBackground, (dark ? darkChartPalette() : lightChartPalette()).mBackground);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(),
                  QColor::fromRgba((dark ? darkUiPalette() : lightUiPalette()).mWindow).rgb());
    }
    // The stored choice stays System while the palettes it resolves to change underneath.
    EXPECT_EQ(currentTheme(), Theme::System);
}

TEST_F(AppThemeTest, SwitchingRepaintsEveryWindowAndTheOpenPage) {
    ChartWindow &first = open(WORLD);
    ChartWindow &second = open(WORLD2);
    auto *page = new IndicatorSetting(first, &mHost);
    const auto bodies = [&] {
        return std::vector<QImage>{first.body()->grab().toImage(), second.body()->grab().toImage()};
    };
    for (const QImage &body : bodies()) {
        EXPECT_GT(shareOf(body, lightChartPalette().mBodyBackground), 0.3);
    }
    // The page's own box switches, as View > Theme does.
    page->themeBox()->setCurrentIndex(page->themeBox()->findData(static_cast<int>(Theme::Dark)));
    Q_EMIT page->themeBox()->activated(page->themeBox()->currentIndex());
    ASSERT_TRUE(isDarkTheme());
    // Processing events lets the queued repaints run before the bodies are grabbed again.
    QApplication::processEvents();
    for (const QImage &body : bodies()) {
        EXPECT_GT(shareOf(body, darkChartPalette().mBodyBackground), 0.3);
        EXPECT_LT(shareOf(body, lightChartPalette().mBodyBackground), 0.01);
    }
    const QImage shown = page->grab().toImage();
    EXPECT_GT(shareOf(shown, darkUiPalette().mWindow), 0.3) << "the page's rows are dark";
    EXPECT_GT(shareOf(shown, darkUiPalette().mTitleBar), 0.02) << "and so is its title bar";
    EXPECT_EQ(shareOf(shown, 0xFFFFFFFF) < 0.05, true) << "no white page left behind";
    page->close();
}

TEST(AppStyle, TheStyleSheetNamesOnlyTheThemesColours) {
    for (const auto &[colours, chart] :
         {std::pair{lightUiPalette(), lightChartPalette()}, std::pair{darkUiPalette(), darkChartPalette()}}) {
        // Each palette pair yields its own sheet, with colours written in `QColor::HexArgb` form,
        // which is the form the two checks below search for.
        const QString sheet = styleSheetFor(colours, chart);
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "every name is filled in";
        EXPECT_TRUE(sheet.contains(QColor::fromRgba(colours.mTitleBar).name(QColor::HexArgb)));
        EXPECT_TRUE(sheet.contains(QColor::fromRgba(chart.mSuggestion).name(QColor::HexArgb)));
    }
}

} // namespace
