// The offline state against the development server: stopped, the chart shows the banner and the
// depth table turns stale; started again and reconnected, both are gone.

#include "analysis/chartpalette.h"
#include "chart/depthtable.h"
#include "connectedchartfixture.h"

namespace {

class OfflineStateTest : public ConnectedChartTest {
protected:
    // The body as it shows now: its top left pixel row is the banner's while offline.
    static bool bannerShown(ChartWindow &window) {
        window.refresh();
        const QImage image = window.body()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(static_cast<int>(5 * ratio), static_cast<int>(3 * ratio)) == chartPalette().mOfflineBanner;
    }
};

TEST_F(OfflineStateTest, TheBannerAndTheStaleDepthFollowTheConnection) {
    ChartWindow &window = open(WORLD);
    const DepthTable &table = *window.body()->depthTable();
    EXPECT_TRUE(bannerShown(window)) << "before the first connection";

    connect(window);
    ASSERT_TRUE(QTest::qWaitFor([] { return appData.mLastDataMs > 0; })) << "live frames arrived";
    EXPECT_FALSE(bannerShown(window));
    EXPECT_FALSE(table.isStale());

    mServer.stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !appData.isConnected(); }, WAIT_MS));
    EXPECT_TRUE(bannerShown(window));
    EXPECT_TRUE(table.isStale());

    startServer();
    connect(window);
    EXPECT_FALSE(bannerShown(window));
    EXPECT_FALSE(table.isStale());
}

} // namespace
