// The zoom buttons beside each other at the top right of the price area, each pressed with the
// mouse where it shows, through the window as a user's click arrives.

#include "chart/chartsession.h"
#include "connectedchartfixture.h"

#include <QToolButton>

#include <algorithm>

namespace {

class ZoomButtonsTest : public ConnectedChartTest {
protected:
    // A press and release at the centre of the button, sent to the top-level window: whatever lies
    // there in the window takes it.
    void clickWhereItShows(QToolButton *button) {
        const QPoint at = button->mapTo(&mHost, button->rect().center());
        QTest::mouseClick(mHost.windowHandle(), Qt::LeftButton, {}, at);
    }
};

// Both buttons lie inside the body, left of the price column; zoom-in is the left one, zoom-out the
// right one, and each steps the bar width until its end of the zoom's range.
TEST_F(ZoomButtonsTest, BothButtonsShowInsideTheWindowAndZoom) {
    struct Case {
        bool zoomIn;
        double start;
        double expected;
    };

    ChartWindow &window = open(WORLD, QStringLiteral("m15"));
    connect(window);
    QWidget *row = window.body()->zoomButtons();
    QList<QToolButton *> buttons = row->findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 2);
    std::sort(buttons.begin(), buttons.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
    const std::vector<Case> cases{
        {false, 6.0, 6.0 / ZOOM_STEP},
        {false, MIN_BAR_WIDTH, MIN_BAR_WIDTH}, // the widest view: zoom-out is disabled
        {true, 6.0, 6.0 * ZOOM_STEP},
        {true, MAX_BAR_WIDTH, MAX_BAR_WIDTH}, // the narrowest: zoom-in is disabled
    };
    for (const Case &c : cases) {
        window.setting.barWidth = c.start;
        window.resetGoLiveCounter();
        window.refresh();
        ASSERT_TRUE(row->isVisible());
        QWidget *body = window.body();
        const double priceRight = body->width() - appData.mWLabel.value_or(0.0);
        for (QToolButton *button : buttons) {
            const QRect shown(button->mapTo(body, QPoint(0, 0)), button->size());
            EXPECT_TRUE(body->rect().contains(shown)) << "a button at " << shown.x() << " in a body " << body->width();
            EXPECT_LE(shown.right(), priceRight) << "the button covers the price column";
        }
        clickWhereItShows(buttons[c.zoomIn ? 0 : 1]);
        EXPECT_DOUBLE_EQ(window.setting.barWidth, c.expected) << (c.zoomIn ? "in from " : "out from ") << c.start;
    }
}

} // namespace
