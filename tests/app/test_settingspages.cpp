// Choices made on the indicator settings pages survive a restart through the program's own
// settings store: the window's indicators and patterns, and the candle colours of every window.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/patterns.h"
#include "app/settings.h"
#include "appfolderfixture.h"
#include "chart/chartheader.h"
#include "chart/chartwindow.h"
#include "chart/colourpalette.h"
#include "chart/indicatorsetting.h"
#include "chart/mdicontroller.h"
#include "chart/toggleswitch.h"
#include "core/appdata.h"
#include "core/symbol.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

constexpr QRgb PICKED_DOWN = 0xFFE91E63; // material pink 500

// The fixture shows mHost so that mouse clicks and key presses reach the pages built inside it;
// the candle colours live in the global appData, so TearDown has to put them back.
class SettingsPagesTest : public AppFolderTest {
protected:
    void SetUp() override {
        AppFolderTest::SetUp();
        mHost.show();
    }

    void TearDown() override {
        // Both colours are reset even though the test only picks the down one, because appData
        // outlives the test and later tests would otherwise start from this test's choice.
        appData.setUpBarColor(0xFFFFFFFF);
        appData.setDownBarColor(0xFF000000);
        AppFolderTest::TearDown();
    }

    // Pressing at the centre of the widget's own rect lands the click inside it whatever size the
    // page gives it.
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // A linear search by display name gives the indicator's position in the symbol, or -1 when no
    // name matches; the test uses that position as an index into the page's indicator switches,
    // which follow the same order.
    static int indexOf(const Symbol &symbol, const QString &name) {
        for (size_t k = 0; k < symbol.mIndicators.size(); ++k) {
            if (symbol.mIndicators[k]->displayName() == name) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }
};

TEST_F(SettingsPagesTest, ChoicesMadeOnThePagesComeBackAfterARestart) {
    // The name of pattern 3 is read before any window exists, so the check after the restart names
    // the same pattern whose switch is clicked.
    const QString pattern = PATTERNS()[3].mShortName;
    {
        // The block destroys the controller and its window before anything is read back, so
        // whatever returns must come from the written settings rather than from live objects.
        MdiController manager(&mHost, [](bool) {});
        ChartWindowSetting master;
        master.sym = QStringLiteral("FPT");
        master.isMaster = true;
        ChartWindow *window = manager.addWindow(master);
        QTest::mouseClick(window->header()->settingsButton(), Qt::LeftButton);
        auto *page = mHost.findChild<IndicatorSetting *>();
        ASSERT_NE(page, nullptr);

        const int average = indexOf(*window->symbol(), QStringLiteral("Moving Average"));
        ASSERT_GE(average, 0);
        click(page->indicatorSwitches()[static_cast<size_t>(average)]);
        click(page->patternSwitches()[3]);
        // The down colour button opens a ColourPalette; the choice only reaches appData once the
        // swatch is picked and ok is pressed.
        click(page->downColourButton());
        auto *palette = page->findChild<ColourPalette *>();
        ASSERT_NE(palette, nullptr);
        // The swatch's object name carries the same hex value as PICKED_DOWN.
        click(palette->findChild<QToolButton *>(QStringLiteral("swatchffe91e63")));
        click(palette->findChild<QPushButton *>(QStringLiteral("ok")));
        ASSERT_EQ(appData.mDownBarColor, PICKED_DOWN);

        // The flag is cleared first so the expectation proves that Escape set it, not an earlier
        // click.
        appData.mToSaveSetting = false;
        QTest::keyClick(page, Qt::Key_Escape);
        EXPECT_TRUE(appData.mToSaveSetting) << "leaving the page marks the settings for saving";
        ASSERT_TRUE(writeSettings());
    }
    // The down colour in memory is put back to its default, so the later check can only pass if
    // readSettings brings the pick back from the file.
    appData.setDownBarColor(0xFF000000);

    const std::vector<ChartWindowSetting> restored = QCoro::waitFor(readSettings());
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(appData.mDownBarColor, PICKED_DOWN);
    EXPECT_EQ(appData.mUpBarColor, 0xFFFFFFFFu) << "the colour left alone keeps its default";
    EXPECT_TRUE(restored[0].patternOn(pattern));
    // Pattern 2 was never clicked, so it must still read as off.
    EXPECT_FALSE(restored[0].patternOn(PATTERNS()[2].mShortName));

    MdiController again(&mHost, [](bool) {});
    // A fresh controller builds the window from the restored setting, which is where the
    // indicator's enabled state is checked.
    ChartWindow *window = again.addWindow(restored[0]);
    const auto &average =
        dynamic_cast<const Indicator &>(*window->symbol()->getIndicator(QStringLiteral("Moving Average")));
    EXPECT_TRUE(average.mEnabled);
}

} // namespace
