// Link groups on real windows with the real history loader: a symbol or timeframe taken in one
// window reaches the others of its colour and no other window.

#include "analysis/chartpalette.h"
#include "chart/linkgroup.h"
#include "chart/symbolpick.h"
#include "chartwindowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <functional>

namespace {

// A symbol or timeframe taken in one linked window spreads through the event loop, so each check
// first waits for the windows to settle.
class LinkGroupTest : public ChartWindowTest {
protected:
    // Polls with event processing until none of the given windows is loading. It returns false
    // when QTest::qWaitFor runs out of time, so callers assert on it before reading loaded state.
    static bool settles(const std::vector<ChartWindow *> &windows) {
        return QTest::qWaitFor([&windows] {
            return std::all_of(windows.begin(), windows.end(), [](ChartWindow *window) { return !window->mLoading; });
        });
    }

    // Chooses a timeframe the way the popup does. setCurrentIndex alone would not emit activated,
    // so the signal is sent by hand. A code missing from the picker fails the test here.
    static void pickTf(ChartWindow &window, const QString &code) {
        QComboBox *picker = window.header()->tfPicker();
        const int index = picker->findText(code);
        ASSERT_GE(index, 0);
        picker->setCurrentIndex(index);
        picker->activated(index); // what a choice in the popup sends
    }
};

TEST_F(LinkGroupTest, ASymbolTakenInOneWindowReachesItsGroupAndNoOther) {
    struct Case {
        const char *how;
        std::function<void(ChartWindow &)> take;
    };

    // These are two routes by which the front window takes WORLD2. The watchlist route goes
    // through showInTopWindow, so it relies on red being opened last.
    const Case cases[] = {
        {"picked in the symbol box", [](ChartWindow &window) { window.body()->pickSuggestion(WORLD2); }},
        {"chosen in the watchlist", [](ChartWindow &) { ASSERT_TRUE(showInTopWindow(WORLD2)); }},
    };
    // Every case starts from an empty list, so groups and symbols from the previous case cannot
    // leak into this one.
    for (const Case &c : cases) {
        for (const QPointer<ChartWindow> &window : mList.mWindows) {
            delete window.data();
        }
        mList.mWindows.clear();
        ChartWindow &loner = open(WORLD);
        ChartWindow &orange = open(WORLD);
        ChartWindow &redMate = open(WORLD);
        ChartWindow &red = open(WORLD); // the front window
        // Red and its mate share group 1, orange is alone in group 2, and the loner joins no
        // group.
        joinLinkGroup(red, 1);
        joinLinkGroup(redMate, 1);
        joinLinkGroup(orange, 2);
        c.take(red);
        // The follower changes through the event loop, so it is waited for first. Settling all
        // four windows then lets the history checks below see finished loads.
        ASSERT_TRUE(QTest::qWaitFor([&redMate] { return redMate.symbol()->mName == WORLD2; })) << c.how;
        ASSERT_TRUE(settles({&loner, &orange, &redMate, &red}));
        EXPECT_EQ(red.symbol()->mName, WORLD2) << c.how;
        EXPECT_EQ(redMate.setting.sym, WORLD2) << c.how;
        EXPECT_EQ(redMate.symBox()->text(), WORLD2) << c.how;
        EXPECT_FALSE(redMate.symbol()->mT1Bars.empty()) << "the follower loads its history: " << c.how;
        EXPECT_EQ(orange.symbol()->mName, WORLD) << "another colour stays: " << c.how;
        EXPECT_EQ(loner.symbol()->mName, WORLD) << "a window in no group stays: " << c.how;
    }
}

// Group 3 links symbols only until linkGroupTimeframes switches the option on. From then on, a
// pick in any member moves the others, while the loner outside the group keeps m1.
TEST_F(LinkGroupTest, TheTimeframeFollowsOnlyWhereTheGroupLinksIt) {
    ChartWindow &other = open(WORLD, QStringLiteral("m1"));
    ChartWindow &source = open(WORLD, QStringLiteral("m1"));
    ChartWindow &loner = open(WORLD, QStringLiteral("m1"));
    joinLinkGroup(source, 3);
    joinLinkGroup(other, 3);
    pickTf(source, QStringLiteral("m5"));
    ASSERT_TRUE(settles({&other, &source}));
    EXPECT_EQ(source.setting.tf, QStringLiteral("m5"));
    EXPECT_EQ(other.setting.tf, QStringLiteral("m1")) << "the group links symbols only";

    linkGroupTimeframes(source, true);
    EXPECT_TRUE(other.setting.linkTimeframe) << "every member holds the group's option";
    EXPECT_EQ(other.setting.tf, QStringLiteral("m5")) << "switching it on brings the group together";
    pickTf(other, QStringLiteral("m15"));
    ASSERT_TRUE(settles({&other, &source}));
    EXPECT_EQ(source.setting.tf, QStringLiteral("m15"));
    // The stored code m15 also reads back through windowTF as 15.
    EXPECT_EQ(source.windowTF(), 15);
    EXPECT_EQ(loner.setting.tf, QStringLiteral("m1"));

    ChartWindow &joiner = open(WORLD, QStringLiteral("m1"));
    joinLinkGroup(joiner, 3);
    EXPECT_TRUE(joiner.setting.linkTimeframe) << "a new member takes the group's option";
    // Group 0 takes the window out of any group, which also clears the option it inherited.
    joinLinkGroup(joiner, 0);
    EXPECT_FALSE(joiner.setting.linkTimeframe);
    EXPECT_TRUE(linkedWindows(joiner).empty());
}

TEST_F(LinkGroupTest, TheMarkerShowsTheGroupAndItsMenuChangesIt) {
    ChartWindow &window = open(WORLD);
    const QImage none = window.header()->linkButton()->icon().pixmap(14, 14).toImage();
    joinLinkGroup(window, 4);
    const QImage green = window.header()->linkButton()->icon().pixmap(14, 14).toImage();
    EXPECT_NE(none, green);
    // Group 4 is drawn with palette entry 3, so groups count from 1 into a zero-based list. Pixel
    // (7, 7) is the centre of the 14 px disc.
    EXPECT_EQ(green.pixelColor(7, 7).rgba(), chartPalette().mLinkGroups.at(3)) << "the disc has the group's colour";
    joinLinkGroup(window, LINK_GROUPS + 1);
    EXPECT_EQ(window.setting.linkGroup, 4) << "a group that does not exist is refused";

    QTest::mouseClick(window.header()->linkButton(), Qt::LeftButton);
    QMenu *menu = nullptr;
    // The menu becomes the active popup only after events run, so it is polled for.
    ASSERT_TRUE(QTest::qWaitFor([&menu] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    ASSERT_EQ(menu->actions().size(), LINK_GROUPS + 3) << "none, five colours, a separator, the timeframe";
    // Entry 0 is none, so the entry at a group's number is that group: entry 4 is checked now, and
    // entry 1 is triggered next.
    EXPECT_TRUE(menu->actions().at(4)->isChecked());
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(window.setting.linkGroup, 1);
}

} // namespace
