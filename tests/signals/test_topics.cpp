/*
 * Tests how topics are read from the server's reply, loaded and stored through a live development
 * server, and kept in step with the push service. The parser tests call parseTopicsReply directly.
 * The server tests use TopicsServer, which signs in with the token "tok" and counts "/settopics"
 * requests in the server log. RecordingPushService writes each join as "+topic" and each leave as
 * "-topic" in mPush->mCalls. All tests share the global appData, which the fixtures clear in
 * TearDown.
 */
#include "../logcapture.h"
#include "../server/serverharness.h"
#include "signals/notificationchanges.h"
#include "signals/topics.h"
#include "topicfixture.h"
#include "topicserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// One reply case: the raw body, this device's token, whether the body parses at all, the topics
// expected, whether the stored token differs from this device's (mOldToken), and whether the reply
// is flagged mNone.
struct ReplyCase {
    const char *body;
    const char *token;
    bool readable;
    QStringList topics;
    bool oldToken;
    bool none;
};

TEST(TopicsReply, ReadsTheQuotedListAndSkipsWhatIsNoTopic) {
    // Bodies without enclosing quotes, a lone quote and an empty body give no value. A token with
    // spaces around it still matches. A body with no "|" is read as topics. Entries such as "abc",
    // ".VNM.m30" and "weird!topic" are dropped while the valid ones keep their order.
    const ReplyCase cases[] = {
        {R"("zero")", "tok", true, {}, false, true},
        {R"("zero topics|signals")", "tok", true, {}, false, true},
        {R"("old|zero")", "tok", true, {}, true, false},
        {R"("tok|signals;.VNM_m30.Trend;abc;.VNM.m30;vnsignals")",
         "tok",
         true,
         {"signals", ".VNM_m30.Trend", "vnsignals"},
         false,
         false},
        {R"("old|signals")", "tok", true, {"signals"}, true, false},
        {R"(" tok |signals")", "tok", true, {"signals"}, false, false},
        {R"("|signals")", "", true, {"signals"}, false, false},
        {R"("signals;.FPT_H1.RSI_70.5")", "tok", true, {"signals", ".FPT_H1.RSI_70.5"}, false, false},
        {R"("tok|weird!topic;signals")", "tok", true, {"signals"}, false, false},
        {"zero", "tok", false, {}, false, false},
        {R"(")", "tok", false, {}, false, false},
        {"", "tok", false, {}, false, false},
    };
    for (const ReplyCase &row : cases) {
        const auto reply = parseTopicsReply(QByteArray(row.body), QString::fromLatin1(row.token));
        // ASSERT rather than EXPECT, because the checks below dereference the reply; each message
        // carries the body to name the failing row.
        ASSERT_EQ(reply.has_value(), row.readable) << row.body;
        if (reply) {
            EXPECT_EQ(reply->mTopics, row.topics) << row.body;
            EXPECT_EQ(reply->mOldToken, row.oldToken) << row.body;
            EXPECT_EQ(reply->mNone, row.none) << row.body;
        }
    }
}

// The server holds nothing for this account, so getTopics(true) sets mTopics to an empty list and
// joins nothing.
TEST_F(TopicsServer, AnAccountWithoutTopicsLoadsAnEmptyListOncePerSignIn) {
    ASSERT_TRUE(QCoro::waitFor(getTopics(true)));
    EXPECT_EQ(appData.mTopics, QStringList()) << "empty, not absent";
    EXPECT_TRUE(mPush->mCalls.isEmpty());
    // A "/settopics" would leave at once: a second and a half is ample time for it to arrive.
    QElapsedTimer quiet;
    quiet.start();
    // Polls in 20 ms slices for up to 1500 ms and stops early if a "/settopics" shows up in the
    // server log.
    while (setTopicsRequests() == 0 && quiet.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(setTopicsRequests(), 0) << "nothing to store for an account without topics";
    // ["zero"] is what "/gettopics" answers when nothing is stored.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("zero")});
    // Once mTopics has a value, getTopics returns false; it also returns false, leaving mTopics
    // unset, when there is no session token.
    EXPECT_FALSE(QCoro::waitFor(getTopics(true))) << "loaded already";
    appData.mTopics.reset();
    appData.mToken.clear();
    EXPECT_FALSE(QCoro::waitFor(getTopics(true))) << "not signed in";
    EXPECT_FALSE(appData.mTopics.has_value());
}

TEST_F(TopicsServer, StoredTopicsComeBackAndTheDeviceJoinsEach) {
    appData.mTopics = QStringList{QStringLiteral("signals"), QStringLiteral(".VNM_m30.RSI_70.5")};
    // A false result means the first host took the request; compare the true result when a relay
    // had to be used.
    EXPECT_FALSE(QCoro::waitFor(sendSetTopicsCmd())) << "the first host answered";
    // Stored form: the device token, "|", then the topics joined with ';'.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("tok|signals;.VNM_m30.RSI_70.5")});
    appData.mTopics.reset();
    ASSERT_TRUE(QCoro::waitFor(getTopics(true)));
    EXPECT_EQ(appData.mTopics, (QStringList{QStringLiteral("signals"), QStringLiteral(".VNM_m30.RSI_70.5")}));
    // getTopics(true) subscribes each loaded topic in list order.
    EXPECT_EQ(mPush->mCalls, (QStringList{QStringLiteral("+signals"), QStringLiteral("+.VNM_m30.RSI_70.5")}));
}

TEST_F(TopicsServer, AnOldTokenOnTheServerIsReplacedOnce) {
    store(QStringLiteral("old|signals;.VNM_m30.Trend"));
    // With "old" stored as the token, a load sends one "/settopics" carrying "tok"; the count of 2
    // includes the store() call above.
    ASSERT_TRUE(QCoro::waitFor(getTopics(false)));
    EXPECT_TRUE(waitUntil([&] { return stored() == QStringList{QStringLiteral("tok|signals;.VNM_m30.Trend")}; }));
    EXPECT_EQ(setTopicsRequests(), 2) << "the test's own and one from the client";
    EXPECT_TRUE(mPush->mCalls.isEmpty()) << "a load without subscribing joins nothing";
}

TEST_F(TopicsServer, AMalformedStoredTopicCostsOnlyItself) {
    store(QStringLiteral("tok|signals;.VNM.m30;.FPT_H1.Trend"));
    LogCapture log;
    ASSERT_TRUE(QCoro::waitFor(getTopics(false)));
    EXPECT_EQ(appData.mTopics, (QStringList{QStringLiteral("signals"), QStringLiteral(".FPT_H1.Trend")}));
    EXPECT_TRUE(log.contains("getTopics: topic skipped: .VNM.m30"));
}

TEST_F(TopicsServer, AFailingServerHandsTheListToTheNextRelay) {
    // Port 1 on localhost refuses connections, so the request has to fall through to the second
    // relay, the live host.
    appData.mServer = QStringLiteral("127.0.0.1:1");
    appData.mRelayList = {QStringLiteral("127.0.0.1:1"), host()};
    appData.mTopics = QStringList{QStringLiteral("vnsignals")};
    EXPECT_TRUE(QCoro::waitFor(sendSetTopicsCmd())) << "true: the first host failed";
    EXPECT_EQ(stored(), QStringList{QStringLiteral("tok|vnsignals")});
}

TEST_F(TopicsServer, ClosingThePageJoinsAndLeavesTheDifferenceAndStoresOnce) {
    appData.mTopics = QStringList{QStringLiteral("signals"), QStringLiteral("vnsignals"),
                                  QStringLiteral(".VNM_m30.Trend"), QStringLiteral(".FPT_H1.RSI_70")};
    // With this option off, "signals" is left. "vnsignals" stays held.
    appData.mSignalsNotiOption = false;
    std::vector<TopicInfo> alerts{TopicInfo(QStringLiteral(".VNM_m30.Trend")),
                                  TopicInfo(QStringLiteral(".FPT_H1.RSI_30")),
                                  TopicInfo(QStringLiteral(".VNM_m30.MACD_Signal")),
                                  TopicInfo(QStringLiteral(".VNM_m30.MACD_Signal")), // twice: once in the list
                                  TopicInfo(QStringLiteral(".ABC.D_D1.Trend"))};
    // The unconfirmed alert is neither joined nor stored.
    alerts.back().mUnconfirmed = true;
    // Worked result: "signals" and ".FPT_H1.RSI_70" are left, ".FPT_H1.RSI_30" is joined, and the
    // duplicated MACD alert is joined once. Held topics keep their order and new ones are appended
    // in alert order, all stored with a single request.
    ASSERT_TRUE(applyNotificationChanges(alerts));
    EXPECT_TRUE(waitUntil([&] { return setTopicsRequests() == 1; }));
    EXPECT_EQ(mPush->mCalls, (QStringList{QStringLiteral("-signals"), QStringLiteral("+.FPT_H1.RSI_30"),
                                          QStringLiteral("+.VNM_m30.MACD_Signal"), QStringLiteral("-.FPT_H1.RSI_70")}));
    const QStringList expected{QStringLiteral("vnsignals"), QStringLiteral(".VNM_m30.Trend"),
                               QStringLiteral(".FPT_H1.RSI_30"), QStringLiteral(".VNM_m30.MACD_Signal")};
    EXPECT_EQ(appData.mTopics, expected);
    EXPECT_TRUE(waitUntil([&] { return stored() == QStringList{QStringLiteral("tok|") + expected.join(u';')}; }));

    mPush->mCalls.clear();
    // The same alerts a second time produce no difference, so the call returns false.
    EXPECT_FALSE(applyNotificationChanges({TopicInfo(QStringLiteral(".VNM_m30.Trend")),
                                           TopicInfo(QStringLiteral(".FPT_H1.RSI_30")),
                                           TopicInfo(QStringLiteral(".VNM_m30.MACD_Signal"))}))
        << "closing without changes";
    // Lets any queued work run before checking that nothing more went out.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mPush->mCalls.isEmpty());
    EXPECT_EQ(setTopicsRequests(), 1) << "nothing more sent";
}

TEST_F(TopicFixture, UseAndRemoveTopicKeepTheListAndTheDeviceInStep) {
    // Both calls return false while mTopics is unset, when the topic is already held, or when it
    // is not held.
    EXPECT_FALSE(useTopic(QStringLiteral("signals"))) << "topics not loaded";
    EXPECT_FALSE(removeTopic(QStringLiteral("signals"))) << "topics not loaded";
    appData.mTopics = QStringList{QStringLiteral("signals")};
    EXPECT_FALSE(useTopic(QStringLiteral("signals"))) << "held already";
    EXPECT_FALSE(removeTopic(QStringLiteral("vnsignals"))) << "not held";
    // The refused subscribe still leaves the topic in the list; the join is tried once more and
    // "try again" is logged.
    mPush->mRefuse = {QStringLiteral(".VNM_m30.Trend")};
    LogCapture log;
    EXPECT_TRUE(useTopic(QStringLiteral(".VNM_m30.Trend")));
    EXPECT_TRUE(removeTopic(QStringLiteral("signals")));
    QCoreApplication::processEvents();
    EXPECT_EQ(appData.mTopics, QStringList{QStringLiteral(".VNM_m30.Trend")});
    EXPECT_EQ(mPush->mCalls, (QStringList{QStringLiteral("+.VNM_m30.Trend"), QStringLiteral("+.VNM_m30.Trend"),
                                          QStringLiteral("-signals")}))
        << "a refused subscription is asked once more";
    EXPECT_TRUE(log.contains("try again"));
    appData.mTopicConfig.clear();
    // With no topic configuration, useTopic refuses.
    EXPECT_FALSE(useTopic(QStringLiteral("vnsignals"))) << "no configuration";
}

} // namespace
