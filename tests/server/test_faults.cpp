// The fault switches that let the client's tests reach its failure paths.

#include "serverharness.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An "updatev3" command for FPT-style names with a fixed date and time and an empty "unsub", sent
// over the live connection.
nlohmann::ordered_json updateCommand(const char *name) {
    return {{"cmd", "updatev3"}, {"name", name}, {"date", 20240105}, {"time", 90000}, {"unsub", ""}};
}

// Keeps a server and its sign-in token together for tests that need their own command-line
// switches instead of a shared fixture.
struct Started {
    ServerProcess mServer;
    QByteArray mToken;
};

// Starts the server with the given fault switches and signs in. It must run before any request,
// since every request below uses the port and token it fills in.
void startWith(Started &s, const QStringList &switches) {
    ASSERT_TRUE(s.mServer.start(switches));
    s.mToken = signIn(s.mServer.port());
    ASSERT_FALSE(s.mToken.isEmpty());
}

TEST(ServerFaults, RefuseTokenFailsEveryHandshake) {
    Started s;
    // With "--refuse-token" the sign-in itself still succeeds, which the helper asserts, but the
    // live handshake that uses the token fails.
    startWith(s, {QStringLiteral("--refuse-token")});
    LiveClient live;
    EXPECT_FALSE(live.open(s.mServer.port(), s.mToken));
    // Only the live connection is refused: HTTP still takes the token.
    EXPECT_EQ(post(s.mServer.port(), QStringLiteral("/getadj"), {{"date_from", 0}}, s.mToken).mStatus, 200);
}

TEST(ServerFaults, DropAndLogoutEndTheLiveConnection) {
    struct Case {
        const char *mSwitch;
        bool mExpectLogout;
    };

    // Both switches take the value "1". "--logout-after" must deliver a "logout" text frame, while
    // "--drop-ws-after" must close the connection without one.
    for (const Case &c : {Case{"--drop-ws-after", false}, Case{"--logout-after", true}}) {
        Started s;
        // A new server and connection are started for each case, so the first case's closed
        // connection cannot satisfy the second case's wait.
        startWith(s, {QString::fromLatin1(c.mSwitch), QStringLiteral("1")});
        LiveClient live;
        ASSERT_TRUE(live.open(s.mServer.port(), s.mToken));
        if (c.mExpectLogout) {
            EXPECT_TRUE(live.waitFor([&] { return live.mTexts.contains(QStringLiteral("logout")); })) << c.mSwitch;
        } else {
            EXPECT_TRUE(live.waitFor([&] { return live.mClosed; })) << c.mSwitch;
            EXPECT_FALSE(live.mTexts.contains(QStringLiteral("logout")));
        }
    }
}

TEST(ServerFaults, DownloadsAnswer429) {
    Started s;
    // "--download-429" affects only "/download": the "/getadj" request below still answers 200
    // with the same token.
    startWith(s, {QStringLiteral("--download-429")});
    EXPECT_EQ(
        post(s.mServer.port(), QStringLiteral("/download"), {{"dir", ""}, {"name", "symlist.gz"}}, s.mToken).mStatus,
        429);
    EXPECT_EQ(post(s.mServer.port(), QStringLiteral("/getadj"), {{"date_from", 0}}, s.mToken).mStatus, 200);
}

TEST(ServerFaults, IgnoredUpdatesGetNoBarBlock) {
    Started s;
    startWith(s, {QStringLiteral("--ignore-updatev3")});
    LiveClient live;
    ASSERT_TRUE(live.open(s.mServer.port(), s.mToken));
    live.send(updateCommand("FPT"));
    live.send({{"cmd", "getdashboard"}, {"date_from", 0}});
    // Commands are answered in order: once the dashboard is in, the update was passed over.
    ASSERT_TRUE(live.waitFor([&] { return !live.mTexts.isEmpty(); }));
    // An empty list of binary frames means the "updatev3" for FPT produced no bar block, even
    // though the later command was answered.
    EXPECT_TRUE(live.mBinaries.empty());
}

TEST(ServerFaults, DelayedUpdateIsOvertakenByALaterRequest) {
    Started s;
    // "--delay-update" holds "/update" answers for the given number of milliseconds, here 1500.
    startWith(s, {QStringLiteral("--delay-update"), QStringLiteral("1500")});
    QNetworkAccessManager manager;
    // Sends requests through QNetworkAccessManager rather than the harness post, so several
    // requests are in flight at once. The sign-in token goes in the "token" header with a JSON
    // body.
    const auto send = [&](const char *path, const nlohmann::ordered_json &body) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(s.mServer.port()).arg(QString::fromLatin1(path))));
        request.setRawHeader("token", s.mToken);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return manager.post(request, QByteArray::fromStdString(body.dump()));
    };
    // A first request opens a connection that a kept-alive client would use again for the update.
    QNetworkReply *first = send("/getadj", {{"date_from", 0}});
    QElapsedTimer wait;
    wait.start();
    // Runs the event loop in 20 ms slices until the reply finishes or WAIT_MS passes. A finished
    // connection lets the manager reuse it for the update.
    while (!first->isFinished() && wait.elapsed() < WAIT_MS) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_EQ(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QStringList finished;
    // The update is sent before the second "/getadj". Under the delay, the update must still
    // finish second, as the expected order below shows.
    QNetworkReply *update = send("/update", {{"name", "FPT"}, {"date", 20240104}, {"time", 90000}});
    QNetworkReply *other = send("/getadj", {{"date_from", 0}});
    // Connecting after sending still catches both signals, because "finished" is delivered from
    // the event loop, and that loop only runs inside the wait below.
    QObject::connect(update, &QNetworkReply::finished, [&] { finished << QStringLiteral("update"); });
    QObject::connect(other, &QNetworkReply::finished, [&] { finished << QStringLiteral("other"); });
    QElapsedTimer timer;
    timer.start();
    while (finished.size() < 2 && timer.elapsed() < WAIT_MS) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(finished, (QStringList{QStringLiteral("other"), QStringLiteral("update")}));
    // The delayed update still succeeds; only its order changes.
    EXPECT_EQ(update->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

// The client's corruption rule: a close-to-close jump beyond 2x that a later jump cancels.
bool hasCancelledSpike(const std::vector<Record> &r) {
    for (size_t i = 0; i + 1 < r.size(); ++i) {
        const double ratio = r[i].mClose / r[i + 1].mClose;
        if (ratio > 2 || ratio < 0.5) {
            for (size_t j = i + 1; j + 1 < r.size(); ++j) {
                if (std::abs(ratio * r[j].mClose / r[j + 1].mClose - 1) < 0.1) {
                    return true;
                }
            }
        }
    }
    return false;
}

TEST(ServerFaults, CorruptHistoryServesACancelledSpikeInTheRecentPart) {
    Started s;
    startWith(s, {QStringLiteral("--corrupt-history"), QStringLiteral("FPT")});
    for (const char *name : {"FPT.gz", "FPT.m15.gz", "HPG.gz"}) {
        const HttpReply reply =
            post(s.mServer.port(), QStringLiteral("/download"), {{"dir", "data"}, {"name", name}}, s.mToken);
        ASSERT_EQ(reply.mStatus, 200) << name;
        const auto raw = inflateStream(reply.mBody);
        ASSERT_TRUE(raw.has_value()) << name;
        std::vector<Record> records = decodeRecords(*raw);
        // The client reads about the last 600 bars: the spike must lie there.
        if (records.size() > 600) {
            // Keeps only the last 600 records, so a spike placed earlier in the file would not
            // count.
            records.erase(records.begin(), records.end() - 600);
        }
        // Only the switched symbol's files, both "FPT.gz" and "FPT.m15.gz", may carry the spike;
        // HPG must not.
        EXPECT_EQ(hasCancelledSpike(records), QByteArray(name).startsWith("FPT")) << name;
    }
}

} // namespace
