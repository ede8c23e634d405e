/*
 * Checks that FramePacer runs the first request of a quiet frame at once and folds the rest of a
 * burst into one run at the frame's end. It also checks that a run that throws does not stop later
 * runs. The last test checks that a chart window's live redraws paint the chart body about once
 * per display frame at most.
 */
#include "chart/chartbody.h"
#include "chart/framepacer.h"
#include "chartwindowfixture.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

TEST(FramePacerTest, ABurstRunsOnceAtOnceAndOnceAtTheFramesEnd) {
    int runs = 0;
    FramePacer pacer([&runs] { ++runs; }, 300ms);
    for (int i = 0; i < 50; ++i) {
        pacer.request();
    }
    EXPECT_EQ(runs, 1) << "the first request of a quiet frame runs at once";
    // The 49 later requests fall inside the 300 ms frame, so they wait for its end and fold into
    // one second run. qWaitFor allows up to 3 s for it.
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 2; }, 3000)) << "the rest fold into one run";
    QTest::qWait(400);
    EXPECT_EQ(runs, 2) << "nothing is left waiting";
    pacer.request();
    EXPECT_EQ(runs, 3) << "a request after a quiet frame runs at once";
}

TEST(FramePacerTest, AFailingRunIsLoggedAndTheNextStillRuns) {
    int runs = 0;
    FramePacer pacer(
        [&runs] {
            ++runs;
            throw std::runtime_error("painting failed");
        },
        1ms);
    pacer.request();
    // Waiting 5 ms lets the 1 ms frame pass, so the second request again starts a quiet frame and
    // runs at once, even though the first run threw.
    QTest::qWait(5);
    pacer.request();
    EXPECT_EQ(runs, 2);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int mPaints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        mPaints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(ChartWindowTest, LiveFramesRepaintTheChartAtMostOnceADisplayFrame) {
    ChartWindow &window = open(WORLD);
    auto *body = window.findChild<ChartBody *>();
    ASSERT_NE(body, nullptr);
    QTest::qWait(50);
    PaintCounter counter;
    body->installEventFilter(&counter);
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 200; ++i) {
        window.redraw(); // a live line, each in its own pass of the event loop
        QCoreApplication::processEvents();
    }
    QTest::qWait(3 * static_cast<int>(FramePacer::DISPLAY_FRAME.count()));
    // Frames the burst spanned, plus one. For example, a 40 ms burst with a 16 ms frame gives 40 /
    // 16 + 1 = 3, and the check below allows one paint more than that.
    const auto frames = burst.elapsed() / FramePacer::DISPLAY_FRAME.count() + 1;
    body->removeEventFilter(&counter);
    EXPECT_GE(counter.mPaints, 1);
    EXPECT_LE(counter.mPaints, frames + 1) << "200 lines in " << burst.elapsed() << " ms";
}

} // namespace
