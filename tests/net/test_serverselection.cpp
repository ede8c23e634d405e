/*
 * Tests how the client picks and changes its data server: choosing the relay with the fastest
 * echo, switching at random away from the current host, and sweeping the relays in order until one
 * answers. The fixture replaces the pinger with `fakePing`, which reads the shared `echoTimes`
 * map, and sets the phone form factor. It saves `appData.mServer` and puts it back after each
 * test, together with the relay list, pinger, form factor and map.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "net/serverselection.h"
#include "platform/formfactor.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>

namespace {

// Echo times by host; a host missing from the map does not answer.
std::map<QString, double> echoTimes;

// Answers with the host's time from `echoTimes`, or nullopt for a host not in the map; the "no
// answer" case shows such a host is never chosen.
QCoro::Task<std::optional<double>> fakePing(QString host) {
    const auto found = echoTimes.find(host);
    co_return found == echoTimes.end() ? std::nullopt : std::optional<double>(found->second);
}

class ServerSelectionTest : public ::testing::Test {
protected:
    // Phone form factor is needed for any switch, since the desktop case below keeps its server.
    void SetUp() override {
        mServer = appData.mServer;
        setPinger(fakePing);
        setFormFactor(FormFactor::Phone);
    }

    void TearDown() override {
        appData.mServer = mServer;
        appData.mRelayList.clear();
        setPinger({});
        setFormFactor(FormFactor::Desktop);
        echoTimes.clear();
    }

    // Runs one `updateBestServer` pass from the given start, relays and echo times, and returns
    // the server it leaves in `appData`.
    static QString best(const QString &start, const QStringList &relays, std::map<QString, double> times) {
        appData.mServer = start;
        appData.mRelayList = relays;
        echoTimes = std::move(times);
        QCoro::waitFor(updateBestServer());
        return appData.mServer;
    }

    QString mServer;
};

TEST_F(ServerSelectionTest, NearestRelay) {
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // `b` and `c` tie at 25 and both beat `a` at 40; `b` wins because it comes first in the list.
    EXPECT_EQ(best(QStringLiteral("start"), abc,
                   {{QStringLiteral("a"), 40}, {QStringLiteral("b"), 25}, {QStringLiteral("c"), 25}}),
              QStringLiteral("b"))
        << "the first of the two fastest";
    EXPECT_EQ(best(QStringLiteral("start"), {QStringLiteral("a")}, {}), QStringLiteral("start")) << "no answer";
    EXPECT_EQ(best(QStringLiteral("start"), {QStringLiteral("a")}, {{QStringLiteral("a"), 10000}}),
              QStringLiteral("start"))
        << "10 s is too slow";
    // `a` answers in 1, yet the development address is kept.
    EXPECT_EQ(best(QStringLiteral("127.0.0.1:8080"), abc, {{QStringLiteral("a"), 1}}), QStringLiteral("127.0.0.1:8080"))
        << "the development host keeps its server";
    setFormFactor(FormFactor::Desktop);
    EXPECT_EQ(best(QStringLiteral("start"), abc, {{QStringLiteral("a"), 1}}), QStringLiteral("start"))
        << "desktops keep their server";
    setFormFactor(FormFactor::Phone);
    LogCapture log;
    EXPECT_EQ(best(QStringLiteral("start"), {}, {}), QStringLiteral("start"));
    EXPECT_TRUE(log.contains("empty relay list"));
}

TEST_F(ServerSelectionTest, RandomSwitchNeverPicksTheCurrentHostAndAlwaysEnds) {
    // The current host `b` appears twice, so `a` is the only other choice, and every one of the 50
    // draws must land on it.
    appData.mRelayList = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
    for (int i = 0; i < 50; ++i) {
        appData.mServer = QStringLiteral("b");
        switchServerRandomly();
        EXPECT_EQ(appData.mServer, QStringLiteral("a"));
    }
    appData.mServer = QStringLiteral("127.0.0.1:8080");
    appData.mRelayList = {QStringLiteral("relay-dev1.example.com"), QStringLiteral("127.0.0.1:8081")};
    switchServerRandomly();
    EXPECT_EQ(appData.mServer, QStringLiteral("127.0.0.1:8081")) << "a development host moves only to another one";
    // Neither an empty list nor one holding only the current host offers a move, so the server
    // stays and the log explains why.
    for (const QStringList &relays : {QStringList{}, QStringList{QStringLiteral("b"), QStringLiteral("b")}}) {
        appData.mRelayList = relays;
        appData.mServer = QStringLiteral("b");
        LogCapture log;
        switchServerRandomly();
        EXPECT_EQ(appData.mServer, QStringLiteral("b")) << "nothing else to try";
        EXPECT_TRUE(log.contains("no other server"));
    }
}

TEST_F(ServerSelectionTest, OrderedSweepSkipsTheCurrentHostAndStopsAtTheFirstAnswer) {
    // Static so the capture-less coroutine lambda can append to it. It must be cleared because it
    // outlives a single run.
    static QStringList asked;
    asked.clear();
    appData.mServer = QStringLiteral("b");
    appData.mRelayList = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const auto reply = QCoro::waitFor(sweepServers<int>([](QString host) -> QCoro::Task<std::optional<int>> {
        asked << host;
        co_return host == QLatin1String("c") ? std::optional<int>(7) : std::nullopt;
    }));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->first, QStringLiteral("c"));
    EXPECT_EQ(reply->second, 7);
    // `b` is skipped as the current host, and `d` is never asked because `c` answered first.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

} // namespace
