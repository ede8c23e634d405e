#include "chart/chartsession.h"
#include "chartwindowfixture.h"
#include "platform/formfactor.h"

#include <QApplication>
#include <QPointingDevice>
#include <QToolButton>
#include <QWheelEvent>

namespace {

const QPoint MIDDLE{300, 120};

void drag(QWidget *widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QTest::mouseMove(widget, to);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

int64_t shownIdx(ChartWindow &window) {
    return window.symbol()->mDrawBarIdx;
}

// A phone keeps the viewport rules as they are; a desktop keeps its chart filled instead.
class AsPhone {
public:
    AsPhone() { setFormFactor(FormFactor::Phone); }

    ~AsPhone() { setFormFactor(FormFactor::Desktop); }

    AsPhone(const AsPhone &) = delete;
    AsPhone &operator=(const AsPhone &) = delete;
};

void wheelAt(QWidget *body, QPoint at, int angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, body->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(body, &event);
}

} // namespace

// A drag pans by whole bars (6 pixels each at the default zoom); on a phone it keeps 15 bars right
// of the first drawn bar.
TEST_F(ChartWindowTest, DragPansByWholeBarsAndStopsFifteenBarsFromTheEnd) {
    struct Case {
        int64_t start;
        int dx;
        int64_t expected;
    };

    const AsPhone phone;
    ChartWindow &window = open(WORLD);
    const auto count = static_cast<int64_t>(window.symbol()->getDrawBars().size());
    ASSERT_GT(count, 100);
    const std::vector<Case> cases{
        {50, 60, 40},                  // right: ten bars older
        {50, -62, 60},                 // left: ten bars newer (62 / 6 rounds to 10)
        {count - 20, -60, count - 20}, // only 20 bars right: ten more would leave fewer than 15
        {count - 30, -60, count - 20},
    };
    for (const Case &c : cases) {
        window.symbol()->mDrawBarIdx = c.start;
        drag(window.body(), MIDDLE, MIDDLE + QPoint(c.dx, 0));
        EXPECT_EQ(shownIdx(window), c.expected) << c.start << " " << c.dx;
    }
}

// Past the first loaded bar a pan pages in older history and the view stays on the bar it showed.
TEST_F(ChartWindowTest, APanPastTheFirstBarPagesOlderHistoryWithoutMoving) {
    ChartWindow &window = open(WORLD);
    Symbol &symbol = *window.symbol();
    symbol.mDrawBarIdx = 3;
    const size_t before = symbol.mT1Bars.size();
    const int64_t shownTime = symbol.mT1Bars[3].mDateTime;
    drag(window.body(), MIDDLE, MIDDLE + QPoint(60, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return symbol.mT1Bars.size() > before; }));
    // The loader re-anchors the view one bar before the bar it showed; the pan itself moved nothing.
    EXPECT_EQ(symbol.mT1Bars[static_cast<size_t>(symbol.mDrawBarIdx) + 1].mDateTime, shownTime);
}

// Released at 1,000 pixels per second to the right, the view flings 7 steps of 5 bars back.
TEST_F(ChartWindowTest, AFlingAtAThousandPixelsPerSecondMovesSevenTimesFiveBars) {
    ChartWindow &window = open(WORLD);
    window.symbol()->mDrawBarIdx = 300;
    QWidget *body = window.body();
    QPoint at(100, 120);
    QTest::mousePress(body, Qt::LeftButton, {}, at);
    for (int step = 0; step < 5; ++step) {
        at += QPoint(20, 0);
        QTest::mouseMove(body, at, 20); // 20 pixels every 20 ms
    }
    QTest::mouseRelease(body, Qt::LeftButton, {}, at, 1);
    const int64_t released = shownIdx(window);
    EXPECT_LT(released, 300);
    ASSERT_TRUE(window.body()->flinging());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.body()->flinging(); }));
    EXPECT_EQ(shownIdx(window), released - 7 * FLING_BARS);
}

// One pinch changes the preset by one, whatever its size; a mean scale of exactly 1 zooms in.
TEST_F(ChartWindowTest, APinchChangesTheZoomPresetByOne) {
    struct Case {
        std::vector<int> spans; // finger distances after the first, at 100
        int expected;
    };

    const std::vector<Case> cases{
        {{150, 300, 400}, 2}, {{60, 30}, 0}, {{120, 80}, 2}, // scales 1.2 then 0.8: the mean is 1
    };
    ChartWindow &window = open(WORLD);
    QPointingDevice *device = QTest::createTouchDevice();
    for (const Case &c : cases) {
        window.setting.barDrawSzIdx = 1;
        QTest::touchEvent(window.body(), device).press(0, {200, 100}).press(1, {300, 100});
        for (const int span : c.spans) {
            QTest::touchEvent(window.body(), device).move(0, {250 - span / 2, 100}).move(1, {250 + span / 2, 100});
        }
        QTest::touchEvent(window.body(), device).release(0, {200, 100}).release(1, {300, 100});
        EXPECT_EQ(window.setting.barDrawSzIdx, c.expected) << c.spans.front();
    }
}

// The wheel scrolls a bar per eighth of a degree step (15 a notch) and on a phone stops moving
// forward 30 bars from the end; Ctrl + wheel zooms by a preset there.
TEST_F(ChartWindowTest, TheWheelScrollsAndStopsThirtyBarsFromTheEnd) {
    struct Case {
        int64_t start;
        int angle;
        int64_t expected;
    };

    const AsPhone phone;
    ChartWindow &window = open(WORLD);
    const auto count = static_cast<int64_t>(window.symbol()->getDrawBars().size());
    const std::vector<Case> cases{
        {100, -120, 115},
        {100, 120, 85},
        {count - 29, -120, count - 29},
        {count - 31, -120, count - 16},
    };
    const auto wheel = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(MIDDLE, window.body()->mapToGlobal(MIDDLE), {}, {0, angle}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.body(), &event);
    };
    for (const Case &c : cases) {
        window.symbol()->mDrawBarIdx = c.start;
        wheel(c.angle, {});
        EXPECT_EQ(shownIdx(window), c.expected) << c.start << " " << c.angle;
    }
    window.setting.barDrawSzIdx = 1;
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(window.setting.barDrawSzIdx, 2);
}

// On a desktop, a drag or a wheel turn towards the newest bars stops where the newest bar leaves
// four empty slots, and Ctrl + wheel zooms continuously around the pointer: the bar under it stays.
TEST_F(ChartWindowTest, ADesktopStaysFilledAndZoomsAroundThePointer) {
    ChartWindow &window = open(WORLD);
    ChartSession &session = window.session();
    const auto count = static_cast<int64_t>(window.symbol()->getDrawBars().size());
    window.symbol()->mDrawBarIdx = count - 200;
    window.symbol()->mLive = false;
    drag(window.body(), MIDDLE, MIDDLE - QPoint(1200, 0));
    const int64_t newest = shownIdx(window);
    EXPECT_EQ(newest, count - fitBars(window.body()->width() - appData.mWLabel.value_or(0.0), session.pixPerBar()));
    wheelAt(window.body(), MIDDLE, -1200, {});
    EXPECT_EQ(shownIdx(window), newest) << "the wheel stops at the same place";
    EXPECT_EQ(session.barAt(session.xOfBar(count - 1)), count - 1);
    EXPECT_LT(session.xOfBar(count - 1), window.body()->width() - *appData.mWLabel) << "the newest bar is shown";

    window.symbol()->mDrawBarIdx = count - 300;
    window.symbol()->mLive = false;
    session.resolveFirst();
    const QPoint at(200, 120);
    const int64_t under = session.barAt(at.x());
    wheelAt(window.body(), at, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window.setting.barWidth, 6.0 * ZOOM_STEP);
    EXPECT_EQ(session.barAt(at.x()), under);
    wheelAt(window.body(), at, -240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window.setting.barWidth, 6.0 / ZOOM_STEP);
    EXPECT_EQ(session.barAt(at.x()), under);
}

// Zooming out near the first loaded bar pages in older history and then shows it, the bar under the
// pointer staying there (within the one bar the loader re-anchors by).
TEST_F(ChartWindowTest, ZoomingOutAtTheFirstBarPagesOlderHistory) {
    ChartWindow &window = open(WORLD);
    ChartSession &session = window.session();
    Symbol &symbol = *window.symbol();
    symbol.mDrawBarIdx = 3;
    symbol.mLive = false;
    session.resolveFirst();
    const size_t before = symbol.mT1Bars.size();
    const int64_t underTime = symbol.mT1Bars[static_cast<size_t>(session.barAt(MIDDLE.x()))].mDateTime;
    wheelAt(window.body(), MIDDLE, -240, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return symbol.mT1Bars.size() > before && symbol.mDrawBarIdx > 0; }));
    session.resolveFirst();
    const auto under = static_cast<size_t>(session.barAt(MIDDLE.x()));
    const auto at = std::find_if(symbol.mT1Bars.begin(), symbol.mT1Bars.end(),
                                 [&](const Bar &bar) { return bar.mDateTime == underTime; });
    ASSERT_NE(at, symbol.mT1Bars.end());
    EXPECT_LE(std::abs(static_cast<int64_t>(under) - (at - symbol.mT1Bars.begin())), 1);
}

// On the price column a drag stretches the prices and a double click gives the automatic scale
// back; on the time axis a drag widens the bars, keeping the bar at the right edge.
TEST_F(ChartWindowTest, DragsOnTheAxesScalePricesAndTime) {
    struct PaintedNames { // the painter waits for the symbol list

        PaintedNames() { appData.mSymsName = {WORLD}; }

        ~PaintedNames() { appData.mSymsName.clear(); }

        PaintedNames(const PaintedNames &) = delete;
        PaintedNames &operator=(const PaintedNames &) = delete;
    } names;

    ChartWindow &window = open(WORLD);
    window.refresh();
    ChartSession &session = window.session();
    QWidget *body = window.body();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.onPriceColumn(QPointF(body->width() - 5, 40)); }));
    const QPoint column(body->width() - 10, 60);
    drag(body, column, column + QPoint(0, 60));
    EXPECT_TRUE(session.manualPrices());
    QTest::mouseDClick(body, Qt::LeftButton, {}, column);
    EXPECT_FALSE(session.manualPrices());
    drag(body, column, column - QPoint(0, 40));
    ASSERT_TRUE(session.manualPrices());
    window.setTF(QStringLiteral("m5"));
    EXPECT_FALSE(session.manualPrices()) << "another timeframe fits its own prices";

    window.symbol()->mDrawBarIdx = static_cast<int64_t>(window.symbol()->getDrawBars().size()) - 300;
    window.symbol()->mLive = false;
    session.resolveFirst();
    const double right = body->width() - *appData.mWLabel - 1.0;
    const int64_t atRight = session.barAt(right);
    const QPoint axis(300, body->height() - 3);
    ASSERT_TRUE(session.onTimeAxis(axis));
    drag(body, axis, axis + QPoint(80, 0));
    EXPECT_GT(session.pixPerBar(), 6.0);
    EXPECT_EQ(session.barAt(right), atRight);
}

// The zoom buttons lie inside the body, side by side, and each one zooms.
TEST_F(ChartWindowTest, TheZoomButtonsZoomInAndOut) {
    ChartWindow &window = open(WORLD);
    window.resetGoLiveCounter();
    appData.mWLabel = 40.0;
    window.refresh();
    auto *zoomIn = window.body()->zoomButtons()->findChild<QToolButton *>(QStringLiteral("zoomIn"));
    auto *zoomOut = window.body()->zoomButtons()->findChild<QToolButton *>(QStringLiteral("zoomOut"));
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);
    QTest::mousePress(zoomOut, Qt::LeftButton);
    QTest::mouseRelease(zoomOut, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window.setting.barWidth, 6.0 / ZOOM_STEP);
    QTest::mousePress(zoomIn, Qt::LeftButton);
    QTest::mouseRelease(zoomIn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window.setting.barWidth, 6.0);
}

// A vertical drag moves the divider only when it starts within a tenth of the body from it.
TEST_F(ChartWindowTest, TheDividerMovesOnlyWhenTheDragStartsNearIt) {
    ChartWindow &window = open(WORLD);
    const double body = window.setting.currentHeight - HEADER_HEIGHT; // 250; the divider at 150
    drag(window.body(), {300, 40}, {300, 80});
    EXPECT_DOUBLE_EQ(window.setting.hBarsRatio, 0.6);
    drag(window.body(), {300, 155}, {300, 185});
    EXPECT_DOUBLE_EQ(window.setting.hBarsRatio, 185 / body);
}

// The keys move, zoom and clear as in other charting programs.
TEST_F(ChartWindowTest, KeysMoveZoomAndClear) {
    ChartWindow &window = open(WORLD);
    window.symbol()->mDrawBarIdx = 100;
    window.state.mTapPoint = {10, 10};
    QTest::keyClick(window.body(), Qt::Key_Left);
    EXPECT_EQ(shownIdx(window), 99);
    QTest::keyClick(window.body(), Qt::Key_Right);
    QTest::keyClick(window.body(), Qt::Key_Right);
    EXPECT_EQ(shownIdx(window), 101);
    QTest::keyClick(window.body(), Qt::Key_Home);
    EXPECT_EQ(shownIdx(window), 0);
    QTest::keyClick(window.body(), Qt::Key_End);
    EXPECT_EQ(shownIdx(window), SHOW_LATEST);
    QTest::keyClick(window.body(), Qt::Key_Plus);
    EXPECT_EQ(window.setting.barDrawSzIdx, 2);
    QTest::keyClick(window.body(), Qt::Key_Escape);
    EXPECT_TRUE(window.state.mTapPoint.isNull());
}

// The frame keeps 300 x 200; a phone's master window moves neither its left nor its top edge nor
// itself.
TEST_F(ChartWindowTest, ResizeKeepsTheLimitsAndThePhoneMasterItsTopLeft) {
    struct Case {
        const char *what;
        bool phoneMaster;
        size_t handle; // left, right, top, bottom, then the corners TL, TR, BL, BR
        QPoint delta;
        QRectF expected; // x, y, width, height
    };

    const std::vector<Case> cases{
        {"right wider", false, 1, {50, 0}, {100, 100, 550, 300}},
        {"right below 300", false, 1, {-250, 0}, {100, 100, 500, 300}},
        {"bottom below 200", false, 3, {0, -150}, {100, 100, 500, 300}},
        {"left", false, 0, {40, 0}, {140, 100, 460, 300}},
        {"top", false, 2, {0, 30}, {100, 130, 500, 270}},
        {"bottom-right corner", false, 7, {30, 40}, {100, 100, 530, 340}},
        {"left on the phone master", true, 0, {40, 0}, {100, 100, 500, 300}},
        {"top-left corner on the phone master", true, 4, {20, 20}, {100, 100, 500, 300}},
        {"bottom on the phone master", true, 3, {0, 40}, {100, 100, 500, 340}},
    };
    for (const Case &c : cases) {
        setFormFactor(c.phoneMaster ? FormFactor::Phone : FormFactor::Desktop);
        ChartWindow &window = open(WORLD, QStringLiteral("m1"), c.phoneMaster);
        const auto handles = window.findChildren<ResizeHandle *>();
        ASSERT_EQ(handles.size(), 8);
        QWidget *handle = handles.at(static_cast<qsizetype>(c.handle));
        const QPoint inside(2, 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, inside);
        QTest::mouseMove(handle, inside + c.delta);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, inside + c.delta);
        const ChartWindowSetting &s = window.setting;
        EXPECT_EQ(QRectF(s.x, s.y, s.currentWidth, s.currentHeight), c.expected) << c.what;
        drag(window.header(), {200, 25}, {260, 45});
        EXPECT_EQ(s.x == c.expected.x(), c.phoneMaster) << c.what << ": header drag";
    }
    setFormFactor(FormFactor::Desktop);
}
