// The window manager over real chart windows on an offscreen host page: placement, z-order, the
// close rules, the phone's tiling and rotation, and the drop of windows that left the screen.

#include "chart/mdicontroller.h"
#include "chartwindowfixture.h"
#include "platform/formfactor.h"

#include <QRectF>
#include <QToolButton>

namespace {

// These are the four stored numbers of a window's setting. The defaulted equality lets whole lists
// of them be compared in one EXPECT_EQ, and the printer below makes gtest show them on failure.
struct Geometry {
    double x;
    double y;
    double width;
    double height;

    bool operator==(const Geometry &) const = default;
};

// Reads the setting, not the widget: the widget sits WINDOW_SHADOW further up and to the left, as
// the user-placement test checks.
Geometry geometryOf(const ChartWindow &window) {
    return {window.setting.x, window.setting.y, window.setting.currentWidth, window.setting.currentHeight};
}

std::ostream &operator<<(std::ostream &out, const Geometry &g) {
    return out << "(" << g.x << ", " << g.y << ", " << g.width << " x " << g.height << ")";
}

// Builds a WORLD chart on m1 at the given place, marked master when asked.
ChartWindowSetting settingAt(const Geometry &g, bool master = false) {
    ChartWindowSetting setting;
    setting.sym = WORLD;
    setting.tf = QStringLiteral("m1");
    setting.isMaster = master;
    setting.x = g.x;
    setting.y = g.y;
    setting.currentWidth = g.width;
    setting.currentHeight = g.height;
    return setting;
}

// Windows are added to a controller built over the fixture's host page. Its change callback
// records each notification's user flag in mChanges, which tests clear just before the step they
// check.
class MdiTest : public ChartWindowTest {
protected:
    // The controller and its windows go first, then the form factor is put back to desktop so
    // later tests start from the default.
    void TearDown() override {
        mMdi.reset();
        setFormFactor(FormFactor::Desktop);
        ChartWindowTest::TearDown();
    }

    MdiController &mdi() {
        if (!mMdi) {
            // Created lazily, so after mMdi.reset() the next call builds a fresh controller with
            // no windows.
            mMdi = std::make_unique<MdiController>(&mHost, [this](bool userAction) { mChanges.push_back(userAction); });
        }
        return *mMdi;
    }

    // The first geometry becomes the master and the rest become ordinary windows, each added
    // without passing a user flag.
    void openAll(const std::vector<Geometry> &geometries) {
        bool master = true;
        for (const Geometry &g : geometries) {
            mdi().addWindow(settingAt(g, master));
            master = false;
        }
    }

    // Returned in chartWindows order, which these tests treat as z-order with the top window last.
    std::vector<Geometry> geometries() {
        std::vector<Geometry> list;
        for (ChartWindow *window : mdi().chartWindows()) {
            list.push_back(geometryOf(*window));
        }
        return list;
    }

    std::unique_ptr<MdiController> mMdi;
    std::vector<bool> mChanges;
};

TEST_F(MdiTest, NewWindowsLandAtRandomOnlyForAUsersDesktopOrCrowdedPhone) {
    struct Case {
        FormFactor form;
        int open;
        bool userAction;
        bool random;
    };

    // Only a user's window on the desktop, or a user's fourth window on a phone, lands at random.
    // A restore, or a phone with two windows open, keeps the stored place.
    const std::vector<Case> cases{
        {FormFactor::Desktop, 0, false, false}, {FormFactor::Desktop, 1, true, true},
        {FormFactor::Phone, 2, true, false},    {FormFactor::Phone, 3, true, true},
        {FormFactor::Phone, 3, false, false},
    };
    // This place is far outside the random range of 0 to 200, so a kept place cannot pass for a
    // random one.
    const Geometry far{900, 700, 300, 200};
    for (const Case &c : cases) {
        mMdi.reset();
        setFormFactor(c.form);
        openAll(std::vector<Geometry>(static_cast<size_t>(c.open), Geometry{10, 10, 300, 200}));
        mChanges.clear();
        ChartWindow *added = mdi().addWindow(settingAt(far), c.userAction);
        const Geometry g = geometryOf(*added);
        const std::string label = std::to_string(c.open) + (c.userAction ? " user" : " restore");
        if (c.random) {
            EXPECT_TRUE(g.x >= 0 && g.x < 200 && g.y >= 0 && g.y < 200) << label << " " << g;
        } else {
            EXPECT_EQ(g, far) << label;
        }
        EXPECT_EQ(mdi().chartWindows().back(), added) << "a new window is on top: " << label;
        EXPECT_EQ(mChanges, std::vector<bool>{c.userAction}) << label;
        // The widget's corner is the stored place less WINDOW_SHADOW on each axis: a kept 900, 700
        // puts the widget at 900 - WINDOW_SHADOW, 700 - WINDOW_SHADOW.
        EXPECT_EQ(added->geometry().topLeft(), QPoint(int(g.x) - WINDOW_SHADOW, int(g.y) - WINDOW_SHADOW)) << label;
    }
}

// The height available to windows is the host's less HOME_TOP_INSET. Twenty user copies of a
// full-page master land at offsets, yet each copy's right and bottom edges must meet the page's
// edges exactly.
TEST_F(MdiTest, ACopyOfAWindowFillingThePageStaysInsideIt) {
    const QSizeF page = mHost.size();
    const Geometry full{0, 0, page.width(), page.height() - HOME_TOP_INSET};
    openAll({full});
    for (int i = 0; i < 20; ++i) {
        const Geometry g = geometryOf(*mdi().addWindow(settingAt(full), true));
        // Only the overflow is given up: the copy ends exactly at the page's edges.
        EXPECT_DOUBLE_EQ(g.x + g.width, page.width()) << g;
        EXPECT_DOUBLE_EQ(g.y + g.height, page.height() - HOME_TOP_INSET) << g;
    }
}

TEST_F(MdiTest, AMoveRaisesTheWindowAndNeverLiftsItsTopAboveMinus20) {
    struct Case {
        double y;
        double dy;
        double expectedY;
    };

    // The new top must stay above -20. So 10 - 29 = -19 is taken, while 10 - 30 = -20 and 10 - 31
    // = -21 leave y at 10, and a window already at -10 may move down to -5.
    const std::vector<Case> cases{{100, -50, 50}, {10, -29, -19}, {10, -30, 10}, {10, -31, 10}, {-10, 5, -5}};
    for (const Case &c : cases) {
        mMdi.reset();
        // Two windows, the first at the bottom, so a move of it must raise it. Its x goes from 100
        // by -500 to -400.
        openAll({{100, c.y, 300, 200}, {200, 200, 300, 200}});
        ChartWindow *bottom = mdi().chartWindows().front();
        mChanges.clear();
        bottom->onMove(-500, c.dy);
        EXPECT_EQ(bottom->setting.y, c.expectedY) << c.y << " + " << c.dy;
        EXPECT_EQ(bottom->setting.x, -400) << "x has no limit";
        EXPECT_EQ(mdi().chartWindows().back(), bottom) << "raised";
        EXPECT_EQ(mChanges, std::vector<bool>{true});
    }
    // The last case left the moved window on top, so it is the one tapped next.
    ChartWindow *top = mdi().chartWindows().back();
    mChanges.clear();
    top->onMove(0, 0); // a tap on the header of the top window
    EXPECT_EQ(mdi().chartWindows().back(), top);
    EXPECT_EQ(mChanges, std::vector<bool>{true}) << "a tap on the top window still counts as a user action";
}

TEST_F(MdiTest, ClosingOnAPhoneSharesTheScreenBetweenTheTwoLeft) {
    struct Case {
        FormFactor form;
        QSizeF screen;
        std::vector<Geometry> open;
        size_t closed;
        std::vector<Geometry> left;
    };

    const QSizeF landscape(900, 430);
    const QSizeF portrait(430, 930); // 900 below the inset
    // In landscape 900 wide, the two windows left split the width into 450 each, and the one
    // further left takes the left half whatever the z-order. In portrait, the 900 px height splits
    // into 450 each. When the first window left is 600 wide, the sizes stay, and the desktop
    // leaves the gap.
    const std::vector<Case> cases{
        {FormFactor::Phone,
         landscape,
         {{0, 0, 300, 400}, {300, 0, 300, 400}, {600, 0, 300, 400}},
         1,
         {{0, 0, 450, 400}, {450, 0, 450, 400}}},
        {FormFactor::Phone,
         landscape,
         {{600, 0, 300, 400}, {300, 0, 300, 400}, {0, 0, 300, 400}},
         1,
         {{450, 0, 450, 400}, {0, 0, 450, 400}}},
        {FormFactor::Phone,
         portrait,
         {{0, 0, 430, 300}, {0, 300, 430, 300}, {0, 600, 430, 300}},
         0,
         {{0, 0, 430, 450}, {0, 450, 430, 450}}},
        {FormFactor::Phone,
         landscape,
         {{0, 0, 600, 400}, {300, 0, 300, 400}, {600, 0, 300, 400}},
         2,
         {{0, 0, 600, 400}, {300, 0, 300, 400}}}, // already wide enough
        {FormFactor::Desktop,
         landscape,
         {{0, 0, 300, 400}, {300, 0, 300, 400}, {600, 0, 300, 400}},
         1,
         {{0, 0, 300, 400}, {600, 0, 300, 400}}},
    };
    for (const Case &c : cases) {
        mMdi.reset();
        setFormFactor(c.form);
        openAll(c.open);
        int saves = 0;
        // Counts onSave calls: a close must save exactly once and mark the settings to save.
        mdi().onSave = [&saves] { ++saves; };
        mChanges.clear();
        appData.mToSaveSetting = false;
        mdi().chartWindows()[c.closed]->onClose(c.screen);
        EXPECT_EQ(geometries(), c.left) << "closed " << c.closed;
        EXPECT_EQ(mChanges, std::vector<bool>{true});
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(appData.mToSaveSetting);
    }
}

TEST_F(MdiTest, OnlyWindowsThatLeftTheScreenAreDroppedAndNeverTheMaster) {
    const QSizeF screen(1000, 800);

    struct Case {
        Geometry g;
        bool dropped;
    };

    // For 300 x 200 windows on 1000 x 800, the cases pair each last kept place with the first
    // dropped one. An x from -240 to 800 and a y from -40 to 750 keep a window, and one pixel
    // further drops it.
    const std::vector<Case> cases{
        {{-240, 0, 300, 200}, false}, {{-241, 0, 300, 200}, true}, {{0, -40, 300, 200}, false},
        {{0, -41, 300, 200}, true},   {{800, 0, 300, 200}, false}, {{801, 0, 300, 200}, true},
        {{0, 750, 300, 200}, false},  {{0, 751, 300, 200}, true},
    };
    // The master is kept even though it is far off the screen. It is added first so it takes the
    // master flag.
    openAll({{-5000, -5000, 300, 200}}); // the master, far away
    for (const Case &c : cases) {
        mdi().addWindow(settingAt(c.g));
    }
    // Four cases are dropped, and the survivors keep their order after the master.
    EXPECT_EQ(mdi().removeInvisible(screen), 4);
    std::vector<Geometry> expected{{-5000, -5000, 300, 200}};
    for (const Case &c : cases) {
        if (!c.dropped) {
            expected.push_back(c.g);
        }
    }
    EXPECT_EQ(geometries(), expected);
}

TEST_F(MdiTest, ANewChartOnAPhoneTilesOneOrTwoWindowsAndTheCopy) {
    struct Case {
        QSizeF screen;
        std::vector<Geometry> open;
        std::vector<Geometry> after; // the open windows in z-order, then the copy
    };

    const QSizeF portrait(400, 930);  // 900 below the inset
    const QSizeF landscape(930, 430); // 400 below the inset
    // Below the inset, portrait leaves 900 px of height and landscape 930 x 400. One open window
    // and the copy take halves, 450 tall or 465 wide. Two open windows and the copy take thirds,
    // 300 tall or 310 wide, with the copy in the last slot.
    const std::vector<Case> cases{
        {portrait, {{5, 5, 100, 100}}, {{0, 0, 400, 450}, {0, 450, 400, 450}}},
        {landscape, {{5, 5, 100, 100}}, {{0, 0, 465, 400}, {465, 0, 465, 400}}},
        {portrait, {{0, 450, 400, 450}, {0, 0, 400, 450}}, {{0, 300, 400, 300}, {0, 0, 400, 300}, {0, 600, 400, 300}}},
        {portrait, {{0, 0, 400, 450}, {0, 0, 400, 450}}, {{0, 300, 400, 300}, {0, 0, 400, 300}, {0, 600, 400, 300}}},
        {landscape, {{0, 0, 465, 400}, {465, 0, 465, 400}}, {{0, 0, 310, 400}, {310, 0, 310, 400}, {620, 0, 310, 400}}},
    };
    setFormFactor(FormFactor::Phone);
    for (const Case &c : cases) {
        mMdi.reset();
        openAll(c.open);
        // The copy is cloned from the bottom window, which openAll made master, yet the check
        // after it shows the copy is not master.
        mdi().newChartOnPhone(ChartWindowSetting::clone(mdi().chartWindows().front()->setting), c.screen);
        EXPECT_EQ(geometries(), c.after) << c.open.size() << " open, " << c.screen.width() << " wide";
        EXPECT_FALSE(mdi().chartWindows().back()->setting.isMaster);
    }
    mMdi.reset();
    openAll({{0, 0, 400, 300}, {0, 300, 400, 300}, {0, 600, 400, 300}});
    mdi().newChartOnPhone(settingAt({700, 700, 400, 300}), portrait);
    std::vector<Geometry> all = geometries();
    const Geometry copy = all.back();
    EXPECT_TRUE(copy.x < 200 && copy.y < 200) << "three open: no tiling, the copy lands at random " << copy;
    all.pop_back();
    EXPECT_EQ(all, (std::vector<Geometry>{{0, 0, 400, 300}, {0, 300, 400, 300}, {0, 600, 400, 300}}));
}

TEST_F(MdiTest, RotationSwapsAxesDropsStrayWindowsAndSnapsNearlyFullSizes) {
    struct Case {
        QSizeF screen; // after the turn
        std::vector<Geometry> before;
        std::vector<Geometry> after;
    };

    // The turn swaps x with y and width with height: {0, 450, 430, 450} becomes {450, 0, 450,
    // 430}, then its height of 430, within 50 of 400, snaps to 400. The window at y 860 comes to x
    // 860, past the 430-wide screen, and is dropped. Four windows swap but keep height 430.
    const std::vector<Case> cases{
        // portrait to landscape, 900 x 430: heights within 50 of 400 become 400
        {{900, 430}, {{0, 0, 430, 450}, {0, 450, 430, 450}}, {{0, 0, 450, 400}, {450, 0, 450, 400}}},
        // landscape to portrait, 430 x 900: widths within 50 of 430 become 430
        {{430, 900}, {{0, 0, 450, 400}, {450, 0, 450, 400}}, {{0, 0, 430, 450}, {0, 450, 430, 450}}},
        // a window that lands off the screen goes
        {{430, 900}, {{0, 0, 450, 400}, {0, 860, 450, 400}}, {{0, 0, 430, 450}}},
        // four windows: no snapping
        {{900, 430},
         {{0, 0, 430, 300}, {0, 200, 430, 300}, {0, 400, 430, 300}, {0, 600, 430, 300}},
         {{0, 0, 300, 430}, {200, 0, 300, 430}, {400, 0, 300, 430}, {600, 0, 300, 430}}},
    };
    setFormFactor(FormFactor::Phone);
    for (const Case &c : cases) {
        mMdi.reset();
        openAll(c.before);
        // Cleared so the check below proves that rotate marked the settings to save.
        appData.mToSaveSetting = false;
        mdi().rotate(c.screen);
        EXPECT_EQ(geometries(), c.after) << c.before.size() << " windows to " << c.screen.width() << " wide";
        EXPECT_TRUE(appData.mToSaveSetting);
    }
}

TEST_F(MdiTest, CountsWindowsPerSymbolAndSavesTheirTextsInZOrder) {
    openAll({{0, 0, 300, 200}, {50, 50, 300, 200}});
    ChartWindowSetting other = settingAt({100, 100, 300, 200});
    other.sym = WORLD2;
    mdi().addWindow(other);
    EXPECT_EQ(mdi().countSymInstance(WORLD), 2);
    EXPECT_EQ(mdi().countSymInstance(WORLD2), 1);
    EXPECT_EQ(mdi().countSymInstance(QStringLiteral("FPT")), 0);
    // Raising the master with a zero move puts it last in z-order. The saved texts then run: the
    // second WORLD window, the WORLD2 window, then the master.
    mdi().chartWindows().front()->onMove(0, 0);
    const QStringList texts = mdi().settingTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(ChartWindowSetting::fromText(texts[1])->sym, WORLD2);
    EXPECT_TRUE(ChartWindowSetting::fromText(texts[2])->isMaster) << "the raised master is saved last";
    EXPECT_EQ(appData.symbols().size(), 3U);
}

} // namespace

// openThree adds a page-filling master taken from pageArea plus two 400 x 300 windows. master()
// reads openingOrder's first entry, which openAll filled with the master.
class DesktopWindowsTest : public MdiTest {
protected:
    // A master filling the page and two windows over it, the last one on top.
    void openThree() {
        const QRectF page = mdi().pageArea();
        openAll({{page.x(), page.y(), page.width(), page.height()}, {100, 80, 400, 300}, {600, 300, 400, 300}});
    }

    ChartWindow &master() { return *mdi().openingOrder().front(); }
};

// A click at 300, 25 on the master's header makes it active. Tile must then put it at the page's
// top left, with no two cells overlapping and their areas summing to the page's, so the cells
// cover the page.
TEST_F(DesktopWindowsTest, TileGivesEveryWindowItsOwnCellInsideThePageMasterFirst) {
    openThree();
    QTest::mouseClick(master().header(), Qt::LeftButton, {}, QPoint(300, 25));
    ASSERT_EQ(mdi().activeWindow(), &master()) << "a click on the master's header raises it over the others";
    mdi().tile();
    const QRectF page = mdi().pageArea();
    std::vector<QRectF> places;
    for (ChartWindow *window : mdi().openingOrder()) {
        places.emplace_back(window->setting.x, window->setting.y, window->setting.currentWidth,
                            window->setting.currentHeight);
        EXPECT_TRUE(page.contains(places.back())) << geometryOf(*window);
    }
    EXPECT_EQ(places.front().topLeft(), page.topLeft()) << "the master takes the first cell";
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size(); ++j) {
            EXPECT_FALSE(places[i].intersects(places[j])) << i << " and " << j;
        }
    }
    double area = 0;
    for (const QRectF &place : places) {
        area += place.width() * place.height();
    }
    EXPECT_DOUBLE_EQ(area, page.width() * page.height()) << "no cell is left empty";
}

TEST_F(DesktopWindowsTest, TileCellsFormAGridByCount) {
    const QRectF page(0, 0, 1200, 600);
    // Rows come from the count on a 1200 x 600 page. A count of 3 gives two 600 x 300 cells on top
    // and one 1200 wide below. A count of 5 gives three cells 400 wide on top and two 600 wide
    // below.
    const std::vector<std::pair<size_t, std::vector<QRectF>>> cases{
        {1, {{0, 0, 1200, 600}}},
        {2, {{0, 0, 600, 600}, {600, 0, 600, 600}}},
        {3, {{0, 0, 600, 300}, {600, 0, 600, 300}, {0, 300, 1200, 300}}},
        {4, {{0, 0, 600, 300}, {600, 0, 600, 300}, {0, 300, 600, 300}, {600, 300, 600, 300}}},
        {5, {{0, 0, 400, 300}, {400, 0, 400, 300}, {800, 0, 400, 300}, {0, 300, 600, 300}, {600, 300, 600, 300}}},
    };
    for (const auto &[count, cells] : cases) {
        EXPECT_EQ(tileCells(count, page), cells) << count;
    }
}

// Cascade keeps the z-order and places window i at 50 * i on both axes, so the third lands at 100,
// 100, each still inside the page.
TEST_F(DesktopWindowsTest, CascadeOffsetsEachWindowByAHeaderInZOrder) {
    openThree();
    const std::vector<ChartWindow *> before = mdi().chartWindows();
    mdi().cascade();
    EXPECT_EQ(mdi().chartWindows(), before) << "the z-order stays";
    const QRectF page = mdi().pageArea();
    for (size_t i = 0; i < before.size(); ++i) {
        const Geometry g = geometryOf(*before[i]);
        EXPECT_EQ(g.x, 50.0 * double(i)) << i;
        EXPECT_EQ(g.y, 50.0 * double(i)) << i;
        EXPECT_LE(g.x + g.width, page.right()) << i;
        EXPECT_LE(g.y + g.height, page.bottom()) << i;
    }
}

// Three forward steps visit the windows in opening order, and each gives its body the keyboard
// focus. One step back from the third returns to the second.
TEST_F(DesktopWindowsTest, CyclingVisitsEveryWindowInOpeningOrderAndGivesItTheKeys) {
    openThree();
    const std::vector<ChartWindow *> opened = mdi().openingOrder();
    std::vector<ChartWindow *> forward;
    for (size_t i = 0; i < opened.size(); ++i) {
        mdi().cycle(1);
        forward.push_back(mdi().activeWindow());
        EXPECT_EQ(mHost.focusWidget(), mdi().activeWindow()->body());
    }
    EXPECT_EQ(forward, (std::vector<ChartWindow *>{opened[0], opened[1], opened[2]}));
    mdi().cycle(-1);
    EXPECT_EQ(mdi().activeWindow(), opened[1]);
}

// QTest's double click ends on the button still held in the application's state, which would make
// every later hover in the process a drag: the release a real double click ends with follows it.
void doubleClickHeader(ChartWindow &window) {
    QTest::mouseDClick(window.header(), Qt::LeftButton, {}, QPoint(150, 25));
    QTest::mouseRelease(window.header(), Qt::LeftButton, {}, QPoint(150, 25));
}

// A double click maximises a window to the page's size at 0, 0 and makes it active. After the host
// grows to 1600 x 1000, followPage refits it and the page-filling master. A second double click
// restores the stored place.
TEST_F(DesktopWindowsTest, DoubleClickOnAHeaderMaximisesAndRestoresAndAMaximisedWindowFollowsThePage) {
    openThree();
    mdi().followPage(); // as the home page's build does
    ChartWindow &small = *mdi().openingOrder()[1];
    const Geometry before = geometryOf(small);
    doubleClickHeader(small);
    const QRectF page = mdi().pageArea();
    EXPECT_EQ(geometryOf(small), (Geometry{0, 0, page.width(), page.height()}));
    EXPECT_EQ(mdi().activeWindow(), &small);

    mHost.resize(1600, 1000);
    mdi().followPage();
    const QRectF grown = mdi().pageArea();
    EXPECT_EQ(geometryOf(small), (Geometry{0, 0, grown.width(), grown.height()})) << "the maximised window follows";
    EXPECT_EQ(geometryOf(master()), (Geometry{0, 0, grown.width(), grown.height()})) << "so does a filling master";
    EXPECT_EQ(geometryOf(*mdi().openingOrder()[2]), (Geometry{600, 300, 400, 300})) << "the others stay";

    doubleClickHeader(small);
    EXPECT_EQ(geometryOf(small), before) << "restored";
}

// A stored master wider than the page (the docks took part of it at start) would hide its price
// column behind the page's edge: it is cut to the page; a window that fits keeps its place.
TEST_F(DesktopWindowsTest, AWindowLargerThanThePageIsCutToIt) {
    const QRectF page = mdi().pageArea();
    // The master is 500 wider and 40 taller than the page, and followPage cuts it to exactly the
    // page at 0, 0.
    openAll({{0, 0, page.width() + 500, page.height() + 40}, {100, 80, 400, 300}});
    mdi().followPage();
    EXPECT_EQ(geometryOf(master()), (Geometry{0, 0, page.width(), page.height()}));
    EXPECT_EQ(geometryOf(*mdi().openingOrder()[1]), (Geometry{100, 80, 400, 300}));
}

TEST_F(DesktopWindowsTest, ANewChartOpensAtHalfThePageCascadedFromItsSource) {
    openThree();
    QTest::mouseClick(master().header()->newChartButton(), Qt::LeftButton);
    ASSERT_EQ(mdi().chartWindows().size(), 4U);
    const QRectF page = mdi().pageArea();
    // The new window sits 50 past the master at 0, 0 and takes half the page on each axis.
    EXPECT_EQ(geometryOf(*mdi().activeWindow()), (Geometry{50, 50, page.width() / 2, page.height() / 2}));

    struct Case {
        QRectF source;
        QRectF page;
        QRectF expected;
    };

    // From source 100, 100 on 1400 x 870, the copy goes 50 past it at half size, 700 x 435. From
    // 900, 600 that would leave the page, so it ends 50 before the source's far corner, at 1150
    // and 750. A 500 x 300 page gives 300 x 200, not 250 x 150. On 320 x 220 neither offset fits,
    // so the copy stays at 0, 0.
    const std::vector<Case> cases{
        {{100, 100, 300, 200}, {0, 0, 1400, 870}, {150, 150, 700, 435}},
        {{900, 600, 300, 200}, {0, 0, 1400, 870}, {450, 315, 700, 435}}, // ending before it where after would leave
        {{0, 0, 300, 200}, {0, 0, 500, 300}, {50, 50, 300, 200}},        // never below the resize limits
        {{0, 0, 300, 200}, {0, 0, 320, 220}, {0, 0, 300, 200}},          // no room either way
    };
    for (const Case &c : cases) {
        EXPECT_EQ(newChartPlace(c.source, c.page), c.expected) << c.source.x() << "," << c.source.y();
    }
}
