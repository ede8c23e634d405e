// A price alert fired by the development server's live bars: the desktop notification on a session
// bus of the test's own, the banner, the log, and the click that opens the chart.

#include "../logcapture.h"
#include "../net/sessionfixture.h"
#include "core/appfiles.h"
#include "core/protocolsettings.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "crossinglevel.h"
#include "net/livebarwatch.h"
#include "net/session.h"
#include "sessionbus.h"
#include "signals/alertannouncer.h"
#include "signals/alertbook.h"
#include "signals/alerttexts.h"
#include "signals/pushbanner.h"

#include <QFile>
#include <QWidget>

namespace {

class AlertFiringTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        mHome.resize(900, 600);
        installPushBanner(&mHome);
    }

    void TearDown() override {
        installLiveBarListener(nullptr);
        SessionFixture::TearDown();
        alertBook().load(); // no folder any more: an empty book for the next test
    }

    QWidget mHome;
};

TEST_F(AlertFiringTest, LiveBarsThatCrossTheLevelShowOneDesktopNotification) {
    SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    NotificationListener listener(bus.connect(QStringLiteral("listener")));
    ASSERT_TRUE(listener.mRegistered);

    startServer();
    const auto level = levelCrossedAtTheEnd(mServer.port(), QStringLiteral("FPT"));
    ASSERT_TRUE(level.has_value());
    chartWith(QStringLiteral("FPT"));
    installPriceAlerts(&mHome, bus.connect(QStringLiteral("program")));
    PriceAlert alert;
    alert.mSymbol = QStringLiteral("FPT");
    alert.mPrice = *level;
    alert.mNote = QStringLiteral("breakout");
    const int id = alertBook().add(alert);

    LogCapture log;
    ASSERT_TRUE(QCoro::waitFor(authenTo(host(), {}, QStringLiteral("E"))));
    ASSERT_TRUE(waitUntil([&] { return !listener.mSummaries.isEmpty(); }));
    // More live frames of the same bars fire nothing more.
    waitUntil([&] { return listener.mSummaries.size() > 1; }, 1500);
    ASSERT_EQ(listener.mSummaries.size(), 1);
    ASSERT_EQ(alertBook().log().entries().size(), 1U);
    const AlertFiring &fired = alertBook().log().entries()[0];
    EXPECT_EQ(fired.mAlertId, id);
    EXPECT_EQ(listener.mSummaries[0], QStringLiteral("FPT crosses ") + alertPriceText(*level));
    EXPECT_TRUE(listener.mBodies[0].startsWith(QStringLiteral("Price ") + alertPriceText(fired.mPrice) + u','))
        << listener.mBodies[0].toStdString();
    EXPECT_TRUE(listener.mBodies[0].endsWith(QStringLiteral("\nbreakout")));
    EXPECT_EQ(listener.mActions.value(0), QStringLiteral("default"));
    // The banner shows it too, and the alert is off and written so.
    ASSERT_NE(pushBanner(), nullptr);
    EXPECT_TRUE(pushBanner()->text().startsWith(listener.mSummaries[0]));
    EXPECT_FALSE(alertBook().find(id)->mEnabled);

    listener.click(1);
    EXPECT_TRUE(waitUntil([&] { return log.contains("opening the chart of price alert"); }));
}

} // namespace
