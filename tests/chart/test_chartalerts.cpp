// Setting and moving price alerts on a real chart window offscreen: the menus at the pointer's
// price, Alt+A, and a line dragged to a new level. The alert book is stood in for by its hooks.

#include "analysis/chartpalette.h"
#include "chart/alertmarks.h"
#include "chart/chartalerts.h"
#include "chart/chartsession.h"
#include "chartwindowfixture.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <tuple>

namespace {

class ChartAlertsTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        appData.mSymsName = {WORLD}; // a chart without the names paints no bars
        chartAlertHooks().add = [this](const QString &symbol, int tf, double price) {
            mAdded.emplace_back(symbol, tf, price);
        };
        chartAlertHooks().marks = [this](const QString &, int) { return mMarks; };
        chartAlertHooks().move = [this](int id, double price) { mMoved.emplace_back(id, price); };
    }

    void TearDown() override {
        chartAlertHooks() = ChartAlertHooks{};
        appData.mSymsName.clear();
        ChartWindowTest::TearDown();
    }

    static const ChartFrame &frameOf(ChartWindow &window) {
        return window.session().frame(QSizeF(window.body()->size()));
    }

    // A window whose chart is laid out with its bars.
    ChartWindow &drawn(const QString &tf = QStringLiteral("m1")) {
        ChartWindow &window = open(WORLD, tf);
        window.refresh();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frameOf(window).drawable; }));
        return window;
    }

    std::vector<std::tuple<QString, int, double>> mAdded;
    std::vector<AlertMark> mMarks;
    std::vector<std::pair<int, double>> mMoved;
};

QAction *alertEntry(QMenu &menu) {
    for (QAction *action : menu.actions()) {
        if (action->text().startsWith(QStringLiteral("Alert at "))) {
            return action;
        }
    }
    return nullptr;
}

TEST_F(ChartAlertsTest, BothMenusOfferAnAlertAtThePointersPrice) {
    ChartWindow &window = drawn(QStringLiteral("m5"));
    const ChartFrame &frame = frameOf(window);
    ASSERT_TRUE(frame.drawable);
    // The price column's menu, then the chart's own.
    for (const int x : {static_cast<int>(frame.chartWidth) + 10, 200}) {
        mAdded.clear();
        const QPoint at(x, 120);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.body()->mapToGlobal(at));
        QApplication::sendEvent(window.body(), &event);
        QMenu *menu = window.findChild<QMenu *>();
        ASSERT_NE(menu, nullptr);
        const double price = *framePriceAt(frameOf(window), 120);
        QAction *action = alertEntry(*menu);
        ASSERT_NE(action, nullptr) << "x " << x;
        EXPECT_EQ(action->text(), QStringLiteral("Alert at ") + alertLevelText(price));
        action->trigger();
        ASSERT_EQ(mAdded.size(), 1U);
        EXPECT_EQ(std::get<0>(mAdded[0]), WORLD);
        EXPECT_EQ(std::get<1>(mAdded[0]), 5);
        EXPECT_DOUBLE_EQ(std::get<2>(mAdded[0]), alertLevelOf(price));
        delete menu;
    }
}

TEST_F(ChartAlertsTest, AltASetsAnAlertAtTheCrosshairElseAtTheLastPrice) {
    ChartWindow &window = drawn();
    window.body()->setFocus();
    QTest::keyClick(window.body(), Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(mAdded.size(), 1U);
    EXPECT_DOUBLE_EQ(std::get<2>(mAdded[0]), alertLevelOf(window.symbol()->mT1Bars.back().mClose));

    window.state.mTapPoint = QPointF(300, 200);
    QTest::keyClick(window.body(), Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(mAdded.size(), 2U);
    EXPECT_DOUBLE_EQ(std::get<2>(mAdded[1]), alertLevelOf(*framePriceAt(frameOf(window), 200)));
    EXPECT_NE(std::get<2>(mAdded[0]), std::get<2>(mAdded[1]));
}

TEST_F(ChartAlertsTest, ALineDraggedToAnotherHeightMovesItsAlertThere) {
    ChartWindow &window = drawn();
    const ChartFrame &frame = frameOf(window);
    const double level = *framePriceAt(frame, 60);
    mMarks = {AlertMark{7, level, true}};
    const int y = static_cast<int>(std::round(frameY(frame, level)));
    const double dropped = alertLevelOf(*framePriceAt(frame, y + 90));
    QTest::mousePress(window.body(), Qt::LeftButton, {}, QPoint(300, y));
    QTest::mouseMove(window.body(), QPoint(300, y + 45));
    QTest::mouseMove(window.body(), QPoint(300, y + 90));
    QTest::mouseRelease(window.body(), Qt::LeftButton, {}, QPoint(300, y + 90));
    ASSERT_EQ(mMoved.size(), 1U);
    EXPECT_EQ(mMoved[0].first, 7);
    EXPECT_DOUBLE_EQ(mMoved[0].second, dropped);
    EXPECT_LT(mMoved[0].second, level);
    EXPECT_FALSE(window.symbol()->mDrawBarIdx < 0) << "the drag moved the alert, not the chart";
}

// An enabled alert's line is dashed across the price area, in the palette's colour, with the bell
// beside it on the price scale.
TEST_F(ChartAlertsTest, AnAlertLevelIsPaintedAsADashedLineWithABell) {
    ChartWindow &window = drawn();
    const ChartFrame &frame = frameOf(window);
    const double level = *framePriceAt(frame, 120);
    mMarks = {AlertMark{1, level, true}};
    const QImage image = window.body()->grab().toImage();
    const int y = static_cast<int>(std::round(frameY(frame, level)));
    const QRgb colour = chartPalette().mPatternNames;
    int onLine = 0;
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < static_cast<int>(frame.chartWidth); ++x) {
        const bool on = image.pixel(x, y) == colour;
        onLine += on ? 1 : 0;
        runs += on && !inRun ? 1 : 0;
        inRun = on;
    }
    EXPECT_GT(onLine, static_cast<int>(frame.chartWidth) / 4);
    EXPECT_GT(runs, 10) << "dashed, not solid";
    int bell = 0;
    // The bell's box at the scale's edge, and the level's tag in the price column, both in the colour.
    for (int dx = 1; dx <= 14; ++dx) {
        bell += image.pixel(static_cast<int>(frame.chartWidth) - dx, y - 5) == colour ? 1 : 0;
        bell += image.pixel(static_cast<int>(frame.chartWidth) + dx, y - 5) == colour ? 1 : 0;
    }
    EXPECT_GT(bell, 20);
}

// A line alert's mark is only its bell and tag: the drawing is its line, and it moves with the
// drawing, so a press at its height is no drag of the alert.
TEST_F(ChartAlertsTest, ALineAlertShowsItsBellButNoLineAndIsNotDragged) {
    ChartWindow &window = drawn();
    const ChartFrame &frame = frameOf(window);
    const double level = *framePriceAt(frame, 120);
    mMarks = {AlertMark{3, level, true, true}};
    const QImage image = window.body()->grab().toImage();
    const int y = static_cast<int>(std::round(frameY(frame, level)));
    const QRgb colour = chartPalette().mPatternNames;
    int onLine = 0;
    for (int x = 0; x < static_cast<int>(frame.chartWidth) - 20; ++x) {
        onLine += image.pixel(x, y) == colour ? 1 : 0;
    }
    EXPECT_LT(onLine, 5);
    int bell = 0;
    for (int dx = 1; dx <= 14; ++dx) {
        bell += image.pixel(static_cast<int>(frame.chartWidth) - dx, y - 5) == colour ? 1 : 0;
        bell += image.pixel(static_cast<int>(frame.chartWidth) + dx, y - 5) == colour ? 1 : 0;
    }
    EXPECT_GT(bell, 20);
    QTest::mousePress(window.body(), Qt::LeftButton, {}, QPoint(300, y));
    QTest::mouseMove(window.body(), QPoint(300, y + 45));
    QTest::mouseRelease(window.body(), Qt::LeftButton, {}, QPoint(300, y + 45));
    EXPECT_TRUE(mMoved.empty());
}

} // namespace
