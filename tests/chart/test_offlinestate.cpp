// The offline state against the development server: stopped, the chart shows the banner and the
// depth table turns stale; started again and reconnected, both are gone.

#include "../server/serverharness.h"
#include "analysis/chartpalette.h"
#include "chart/depthtable.h"
#include "chartwindowfixture.h"
#include "core/stophandle.h"
#include "net/session.h"

#include <QCoro/QCoroTask>

namespace {

class OfflineStateTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        startServer();
        appData.mSymsName = {WORLD, WORLD2};
    }

    void TearDown() override {
        logOut();
        appData.mToken.clear();
        appData.mManualLogin = false;
        appData.mSymsName.clear();
        appData.mLastDataMs = 0;
        ChartWindowTest::TearDown();
    }

    void startServer() {
        ASSERT_TRUE(mServer.start({QStringLiteral("--live-interval-ms"), QStringLiteral("600000")}));
        appData.mServer = QStringLiteral("127.0.0.1:%1").arg(mServer.port());
    }

    void connect(ChartWindow &window) {
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
        ASSERT_FALSE(appData.mToken.isEmpty());
        QCoro::waitFor(logIn());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto &update = window.symbol()->mUpdaterScheduler;
            return appData.isConnected() && !appData.mBusyAuthenLogin && update && update->isCompleted();
        }));
    }

    // The body as it shows now: its top left pixel row is the banner's while offline.
    static bool bannerShown(ChartWindow &window) {
        window.refresh();
        const QImage image = window.body()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixel(static_cast<int>(5 * ratio), static_cast<int>(3 * ratio)) == chartPalette().mOfflineBanner;
    }

    ServerProcess mServer;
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
