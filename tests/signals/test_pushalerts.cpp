#include "../net/sessionfixture.h"
#include "net/session.h"
#include "platform/deviceinfo.h"
#include "platform/livepush.h"
#include "signals/pushbanner.h"
#include "signals/pushmessages.h"
#include "signals/topics.h"

#include <QWidget>

namespace {

using PushAlerts = SessionFixture;

// The whole road of an alert: a topic stored on the server fires in the sample market, the server
// pushes it over the live connection, the desktop's push service passes it on for a subscribed
// topic, and the program shows it in the home page's banner.
TEST_F(PushAlerts, AStoredTopicThatFiresShowsItsAlertInTheProgram) {
    startServer();
    const QByteArray phone = signIn(mServer.port(), QStringLiteral("phone-2"));
    ASSERT_EQ(post(mServer.port(), QStringLiteral("/settopics"),
                   {{"deviceid", "phone-2"}, {"token_topics", "old|signals;.VNM_m1.RSI_50;.VNM_m1.MACD_Signal"}}, phone)
                  .mStatus,
              200);
    installPushService({});
    setDeviceIdQuery([] { return QStringLiteral("desktop-1"); });
    QWidget home;
    home.resize(800, 600);
    installPushBanner(&home);
    home.show();
    chartWith(QStringLiteral("VNM"));
    installTopicHooks();
    QCoro::waitFor(firebaseCloudMessaging_Listeners());
    ASSERT_EQ(appData.mFirebaseToken, liveDeviceToken(QStringLiteral("desktop-1")));

    ASSERT_TRUE(QCoro::waitFor(authenTo(host(), {}, QStringLiteral("E"))));
    ASSERT_TRUE(waitUntil([] { return pushBanner() != nullptr && !pushBanner()->text().isEmpty(); }));
    EXPECT_TRUE(pushBanner()->text().startsWith(QStringLiteral("VNM m1: "))) << pushBanner()->text().toStdString();
    const auto &joined = dynamic_cast<LivePushService &>(pushService()).subscriptions();
    EXPECT_TRUE(joined.contains(QStringLiteral(".VNM_m1.RSI_50")));
    EXPECT_TRUE(joined.contains(QStringLiteral("signals")));
    // Two more live ticks: an event already told is not pushed again.
    waitUntil([] { return false; }, 2200);
    EXPECT_EQ(serverLogged(QStringLiteral("push .VNM_m1.RSI_50")), 1);

    setDeviceIdQuery({});
    appData.mTopics.reset();
    appData.mFirebaseToken.reset();
    installPushService({});
}

} // namespace
