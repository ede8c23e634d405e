// The symbol box from the keyboard, with real key events on a real window offscreen: a letter or
// digit typed on the chart opens the box with it, Enter takes the exact match or else the chosen
// or first suggestion, the arrows move through the suggestions and Escape closes them and gives
// the keys back to the chart.

#include "chart/chartsession.h"
#include "chart/replayclock.h"
#include "chartwindowfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <utility>

namespace {

// Sorted names in which VN30 is a prefix of VN30F1M, so an exact match and a first suggestion are
// told apart, and three of them begin with v.
const QStringList KEY_NAMES{QStringLiteral("AAA"), QStringLiteral("ACB"), QStringLiteral("VN30"),
                            QStringLiteral("VN30F1M"), QStringLiteral("VNM")};

class SymbolKeysTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        appData.mSymsName = KEY_NAMES;
        // Each entry pairs a first letter with the index in KEY_NAMES of the first name beginning
        // with it: 'a' with AAA at 0, 'v' with VN30 at 2.
        appData.mSymInfo = {{'a', 0}, {'v', 2}};
    }

    void TearDown() override {
        appData.mSymsName.clear();
        appData.mSymInfo.clear();
        ChartWindowTest::TearDown();
    }

    // An active window whose chart has the keys, as after a click on it.
    ChartWindow &activeChart() {
        ChartWindow &window = open(WORLD);
        // The host is activated and awaited before the body takes focus, since the checks compare
        // against QApplication::focusWidget.
        mHost.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mHost));
        window.body()->setFocus();
        return window;
    }

    // Types the text as a user would: the first key on the chart, the rest where the focus went.
    static void type(ChartWindow &window, const QString &text) {
        // Only the first character goes to the chart; once it has moved the focus, the rest go to
        // the box. A failed ASSERT returns from this helper only, so the calling test goes on.
        QTest::keyClick(window.body(), text.front().toLatin1());
        ASSERT_EQ(QApplication::focusWidget(), window.symBox()) << "the first key opened the box";
        QTest::keyClicks(window.symBox(), text.mid(1));
    }
};

TEST_F(SymbolKeysTest, ALetterTypedOnTheChartOpensTheBoxWithItsSuggestions) {
    ChartWindow &window = activeChart();
    QTest::keyClick(window.body(), Qt::Key_V);
    EXPECT_EQ(window.symBox()->text(), QStringLiteral("v"));
    EXPECT_EQ(QApplication::focusWidget(), window.symBox());
    EXPECT_EQ(window.state.mSuggestions, (QStringList{"VN30", "VN30F1M", "VNM"}));
    EXPECT_TRUE(window.body()->suggestionList()->isVisible());

    // Once the box is left, neither a Ctrl chord nor an arrow key opens it again.
    window.leaveSymBox();
    QTest::keyClick(window.body(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window.body(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), window.body()) << "keys with Ctrl and the chart's own keys stay there";
}

TEST_F(SymbolKeysTest, EnterTakesTheExactMatchElseTheChosenOrFirstSuggestion) {
    struct Case {
        QString typed;
        std::vector<Qt::Key> keys;
        QString expected;
    };

    // An arrow from the box moves onto the suggestions: one Down selects VN30, two select VN30F1M.
    // Four Downs stop at VNM, the last of three, instead of wrapping, and Up from the box goes
    // straight to the last.
    const std::vector<Case> cases{
        {QStringLiteral("vn30"), {}, QStringLiteral("VN30")}, // exact, though VN30F1M is listed too
        {QStringLiteral("vn"), {}, QStringLiteral("VN30")},   // no exact match: the first suggestion
        {QStringLiteral("vn"), {Qt::Key_Down, Qt::Key_Down}, QStringLiteral("VN30F1M")},
        {QStringLiteral("vn"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, QStringLiteral("VNM")},
        {QStringLiteral("vn"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, QStringLiteral("VN30")},
        {QStringLiteral("vn"), {Qt::Key_Up}, QStringLiteral("VNM")}, // up from the box: the last one
    };
    for (const Case &c : cases) {
        ChartWindow &window = activeChart();
        type(window, c.typed);
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(window.symBox(), key);
        }
        QTest::keyClick(window.symBox(), Qt::Key_Return);
        EXPECT_EQ(window.setting.sym, c.expected) << c.typed.toStdString() << " + " << c.keys.size() << " arrows";
        EXPECT_TRUE(window.state.mSuggestions.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), window.body()) << "the keys are back on the chart";
        // Each case works on a window of its own, deleted here before the next case opens another.
        delete &window;
    }
}

TEST_F(SymbolKeysTest, EscapeClosesTheSuggestionsAndGivesTheKeysBackToTheChart) {
    ChartWindow &window = activeChart();
    type(window, QStringLiteral("vn"));
    ASSERT_FALSE(window.state.mSuggestions.isEmpty());
    QTest::keyClick(window.symBox(), Qt::Key_Escape);
    EXPECT_TRUE(window.state.mSuggestions.isEmpty());
    EXPECT_FALSE(window.body()->suggestionList()->isVisible());
    EXPECT_EQ(window.symBox()->text(), WORLD) << "the box shows the chart's symbol again";
    EXPECT_EQ(window.setting.sym, WORLD);
    EXPECT_EQ(QApplication::focusWidget(), window.body());
    EXPECT_FALSE(window.state.mHasFocus);
}

} // namespace

namespace {

class ChartMenuTest : public ChartWindowTest {};

// Sends a mouse context-menu event at (50, 50) and returns the first QMenu under the window, so a
// menu left from an earlier call would be found instead of a new one; callers delete it before
// opening again.
QMenu *openMenu(ChartWindow &window) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), window.body()->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(window.body(), &event);
    return window.findChild<QMenu *>();
}

QAction *entry(QMenu &menu, const QString &title) {
    for (QAction *action : menu.actions()) {
        if (action->text().trimmed() == title) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(ChartMenuTest, ARightClickOffersTheChartsActionsAndEachOneWorks) {
    ChartWindow &window = open(WORLD);
    int settingsOpened = 0;
    int copies = 0;
    int exports = 0;
    window.onOpenSettings = [&](Symbol &) { ++settingsOpened; };
    window.onNewChart = [&](const ChartWindowSetting &) { ++copies; };
    window.onExportImage = [&] { ++exports; };

    QMenu *menu = openMenu(window);
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // Separators are skipped, and the titles must come in exactly this order.
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator()) {
            titles << action->text().trimmed();
        }
    }
    EXPECT_EQ(titles, (QStringList{"Chart settings", "New chart", "Reset the view", "Replay from here", "Linear scale",
                                   "Logarithmic scale", "Percent scale", "Automatic range", "Draw", "Hide all drawings",
                                   "Add to watchlist", "Export chart image…"}));
    EXPECT_TRUE(entry(*menu, QStringLiteral("Linear scale"))->isChecked());
    // The menu is never executed; its actions are triggered directly.
    entry(*menu, QStringLiteral("Logarithmic scale"))->trigger();
    EXPECT_EQ(window.session().priceMode(), PriceMode::Log);
    EXPECT_EQ(window.setting.priceScale, QStringLiteral("log")) << "kept with the window";

    entry(*menu, QStringLiteral("Chart settings"))->trigger();
    entry(*menu, QStringLiteral("New chart"))->trigger();
    entry(*menu, QStringLiteral("Export chart image…"))->trigger();
    EXPECT_EQ(std::tuple(settingsOpened, copies, exports), std::tuple(1, 1, 1));

    // Replay puts a symbol into the session whose last bar is older than the window's own last
    // bar; stopping the clock gives the session the window's symbol back.
    entry(*menu, QStringLiteral("Replay from here"))->trigger();
    EXPECT_TRUE(replayClock().running());
    EXPECT_LT(window.session().symbol().getDrawBars().back().mDateTime, window.symbol()->getDrawBars().back().mDateTime)
        << "the chart shows the bars up to the one under the click";
    replayClock().stop();
    EXPECT_EQ(&window.session().symbol(), window.symbol());

    // A view to reset: scrolled back to bar 10, not live, a crosshair at (40, 40) and a price
    // range stretched by hand. The frame is resolved with only WORLD named before the stretch, and
    // the saved names are restored afterwards.
    window.symbol()->mDrawBarIdx = 10;
    window.symbol()->mLive = false;
    window.state.mTapPoint = QPointF(40, 40);
    const QStringList names = std::exchange(appData.mSymsName, {WORLD}); // a chart that resolves its prices
    window.session().frame(QSizeF(window.body()->size()));
    window.session().stretchPrices(40.0);
    appData.mSymsName = names;
    ASSERT_TRUE(window.session().manualPrices());
    entry(*menu, QStringLiteral("Reset the view"))->trigger();
    EXPECT_FALSE(window.session().manualPrices()) << "the automatic scale comes back";
    EXPECT_EQ(window.symbol()->mDrawBarIdx, SHOW_LATEST);
    EXPECT_TRUE(window.symbol()->mLive);
    EXPECT_TRUE(window.state.mTapPoint.isNull());

    // The watchlist entry toggles: after adding, a new menu offers Remove from watchlist instead,
    // and the old menu is deleted first so openMenu finds the new one.
    appData.mWatchList.clear();
    entry(*menu, QStringLiteral("Add to watchlist"))->trigger();
    EXPECT_EQ(appData.mWatchList, QStringList{WORLD});
    delete menu;
    QMenu *again = openMenu(window);
    ASSERT_NE(again, nullptr);
    entry(*again, QStringLiteral("Remove from watchlist"))->trigger();
    EXPECT_TRUE(appData.mWatchList.isEmpty());
    delete again;
}

} // namespace
