// A pattern mark explains itself: hovering it on a real window shows a tooltip with the full names
// and senses of its patterns, and moving away hides it.

#include "analysis/indicatorfactory.h"
#include "chart/chartsession.h"
#include "chart/patternmarks.h"
#include "chart/priceframe.h"
#include "chartwindowfixture.h"

#include <QToolTip>

namespace {

// The indicator factory is installed and two symbol names are set before each test. Teardown hides
// any tooltip so it does not linger into the next test.
class PatternTipTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        installIndicatorFactory();
        appData.mSymsName = {WORLD, WORLD2};
    }

    void TearDown() override {
        QToolTip::hideText();
        appData.mSymsName.clear();
        ChartWindowTest::TearDown();
    }
};

TEST_F(PatternTipTest, HoveringAMarkShowsItsPatternsInATooltip) {
    ChartWindow &window = open(WORLD);
    window.setting.useAllPatterns = true;
    window.refresh();
    ChartBody &body = *window.body();
    // The spots come from the frame for the body's current size, so their centres map onto the
    // painted marks.
    const ChartFrame &frame = window.session().frame(QSizeF(body.size()));
    const std::vector<PatternSpot> spots =
        patternSpots(*window.symbol(), window.symbol()->getDrawBars(), priceFrameOf(frame));
    ASSERT_FALSE(spots.empty()) << "the fixture's bars end patterns in view";
    const PatternSpot &spot = spots.back();
    ASSERT_TRUE(spot.tip.contains(QStringLiteral(": bullish")) || spot.tip.contains(QStringLiteral(": bearish")) ||
                spot.tip.contains(QStringLiteral(": neutral")))
        << spot.tip.toStdString();

    // Hovering the last spot's centre, mapped from body to host coordinates, must show exactly
    // that spot's tip. The bottom-left corner, 2 px from the edges, serves as a place away from
    // the marks.
    hoverAt(mHost.windowHandle(), body.mapTo(&mHost, spot.centre.toPoint()));
    EXPECT_TRUE(QTest::qWaitFor([&spot] { return QToolTip::isVisible() && QToolTip::text() == spot.tip; }))
        << QToolTip::text().toStdString();

    hoverAt(mHost.windowHandle(), body.mapTo(&mHost, QPoint(2, body.height() - 2)));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "away from the marks it goes";
}

} // namespace
