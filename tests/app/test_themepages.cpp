// Every page in both themes, offscreen: the colours that cover a page's flat areas (each at least
// one in a hundred of its pixels, so antialiased edges and text do not count) are all colours of
// the theme's two palettes, and the most common one is a ground of the theme. A colour written
// into a widget instead of taken from the theme shows up here.

#include "analysis/chartpalette.h"
#include "app/aboutpage.h"
#include "app/connectionpage.h"
#include "app/shortcutspage.h"
#include "chart/apptheme.h"
#include "chart/syminfopage.h"
#include "chart/uipalette.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/translations.h"
#include "pagecases.h"
#include "signals/analyticslist.h"
#include "signals/notificationspage.h"
#include "signals/tradeslist.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

constexpr double FLAT_SHARE = 0.01;

std::vector<QRgb> themeColours(bool dark) {
    std::vector<QRgb> colours;
    for (const auto &[name, colour] : (dark ? darkUiPalette() : lightUiPalette()).named()) {
        colours.push_back(colour);
    }
    for (const auto &[name, colour] : (dark ? darkChartPalette() : lightChartPalette()).named()) {
        colours.push_back(colour);
    }
    return colours;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// The colours covering at least the flat share of the picture, the most common first.
std::vector<QRgb> flatColours(const QImage &picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ++counts[line[x] | 0xFF000000];
        }
    }
    std::vector<std::pair<qint64, QRgb>> common;
    for (const auto &[colour, count] : counts) {
        if (count >= FLAT_SHARE * image.width() * image.height()) {
            common.emplace_back(count, colour);
        }
    }
    std::sort(common.rbegin(), common.rend());
    std::vector<QRgb> colours;
    for (const auto &entry : common) {
        colours.push_back(entry.second);
    }
    return colours;
}

class ThemePagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        allTranslations().setNewLanguage(QStringLiteral("en"));
        mHost.resize(800, 700);
        mHost.show();
    }

    void TearDown() override { applyTheme(Theme::Light); }

    QWidget mHost;
};

TEST_F(ThemePagesTest, EveryPageIsPaintedInItsThemesColoursOnly) {
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        applyTheme(theme);
        const bool dark = theme == Theme::Dark;
        const std::vector<QRgb> allowed = themeColours(dark);
        const UiPalette ui = dark ? darkUiPalette() : lightUiPalette();
        for (const PageCase &page : everyPage()) {
            if (page.needsAccount) {
                continue;
            }
            QWidget *shown = page.open(mHost);
            QApplication::processEvents();
            const std::vector<QRgb> flat = flatColours(shown->grab().toImage());
            ASSERT_FALSE(flat.empty()) << page.name;
            for (const QRgb colour : flat) {
                const bool known =
                    std::any_of(allowed.begin(), allowed.end(), [colour](QRgb c) { return near(c, colour); });
                EXPECT_TRUE(known) << page.name << (dark ? " (dark)" : " (light)") << ": #" << std::hex << colour;
            }
            const bool ground = near(flat.front(), ui.mWindow) || near(flat.front(), ui.mBase);
            EXPECT_TRUE(ground) << page.name << (dark ? " (dark)" : " (light)") << ": ground #" << std::hex
                                << flat.front();
            const QPointer<QWidget> open(shown);
            shown->close();
            delete open.data();
        }
    }
}

} // namespace
