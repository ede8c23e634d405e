#pragma once

// Chart windows signed in to the development server over loopback. The server pushes live bars
// only every ten minutes, so what a test sees comes from its own steps.

#include "../server/serverharness.h"
#include "chartwindowfixture.h"
#include "core/stophandle.h"
#include "net/session.h"

#include <QCoro/QCoroTask>

class ConnectedChartTest : public ChartWindowTest {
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

    // Signed in, and the window's history update answered.
    void connect(ChartWindow &window) {
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
        ASSERT_FALSE(appData.mToken.isEmpty());
        QCoro::waitFor(logIn());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto &update = window.symbol()->mUpdaterScheduler;
            return appData.isConnected() && !appData.mBusyAuthenLogin && update && update->isCompleted();
        }));
    }

    ServerProcess mServer;
};
