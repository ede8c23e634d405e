/*
 * Tests the HTTP request layer against a development server started on a loopback port for each
 * fixture test, and against DripServer instances that send a body in timed pieces. The fixture
 * saves the global server address, starts the server, points appData at it and signs in for a
 * token. TearDown restores the address, clears the token and resets the reply limit that one test
 * lowers, so no test leaks state into the next. Free tests check the URL scheme and charset
 * decoding. Fixture and DripServer tests check token use, progress, the reply limit, timeouts, the
 * deadline, the rate floor and an absent server.
 */
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "dripserver.h"
#include "net/httprequest.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The request form against the development server on a free loopback port.
class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The address is saved before anything can fail, because gtest still runs TearDown after a
        // fatal failure in SetUp and TearDown writes this value back.
        mSavedServer = appData.mServer;
        ASSERT_TRUE(mServer.start(extraArguments()));
        // The port is only known once the server has started, so the address is set after start().
        appData.mServer = QStringLiteral("127.0.0.1:%1").arg(mServer.port());
        // The token from signing in is what post() sends by default; a test opts out with
        // Token::None.
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
        ASSERT_FALSE(appData.mToken.isEmpty());
    }

    void TearDown() override {
        appData.mServer = mSavedServer;
        appData.mToken.clear();
        // Puts back 512 MiB (536870912 bytes), because ProgressAndTheReplyLimit lowers the limit
        // to just under one reply's size.
        setMaxReplyBytes(qint64{512} * 1024 * 1024);
    }

    // Read in SetUp before the server starts, so a subclass such as StalledServerTest can change
    // how the server behaves.
    virtual QStringList extraArguments() { return {}; }

    static HttpResult post(const char *path, const nlohmann::ordered_json &body, HttpOptions options = {}) {
        // waitFor runs the event loop until the coroutine finishes, so each post returns its
        // finished result.
        return QCoro::waitFor(postRequest(QString::fromLatin1(path), body, std::move(options)));
    }

    ServerProcess mServer;
    QString mSavedServer;
};

TEST(RequestUrl, PlainOnlyForTheDevelopmentHost) {
    // Only the loopback development host is reached over plain http; any other host gets https.
    EXPECT_EQ(requestUrl(QStringLiteral("127.0.0.1:8080"), QStringLiteral("/login")).toString(),
              QStringLiteral("http://127.0.0.1:8080/login"));
    EXPECT_EQ(requestUrl(QStringLiteral("data.example.com"), QStringLiteral("/login")).toString(),
              QStringLiteral("https://data.example.com/login"));
}

// The charset parameter of the content type picks the decoder; with none named, Latin-1 is used,
// so each byte becomes one character.
TEST(ReplyText, DecodedByTheNamedCharset) {
    HttpResult utf8;
    utf8.body = QByteArray("Vi\xe1\xbb\x87t");
    utf8.contentType = QStringLiteral("text/plain; charset=utf-8");
    EXPECT_EQ(replyText(utf8), QString::fromUtf8("Vi\xe1\xbb\x87t"));
    HttpResult latin;
    latin.body = QByteArray("caf\xe9");
    latin.contentType = QStringLiteral("text/plain");
    EXPECT_EQ(replyText(latin), QString::fromLatin1("caf\xe9")) << "ISO-8859-1 when none is named";
}

TEST_F(HttpRequestTest, TokenStatusAndBody) {
    const HttpResult conf = post("/getappconf", {{"date", 0}});
    ASSERT_TRUE(conf.ok()) << conf.error.toStdString();
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing, so the
    // check below fails cleanly.
    const auto json = nlohmann::json::parse(conf.body.toStdString(), nullptr, false);
    EXPECT_TRUE(json.is_object() && json.contains("app_conf"));

    HttpOptions noToken;
    noToken.token = HttpOptions::Token::None;
    const HttpResult refused = post("/getappconf", {{"date", 0}}, noToken);
    // A refusal is separate from a lost request: responded stays true for the 401, but ok() is
    // false.
    EXPECT_TRUE(refused.responded) << "a 401 is a response, not a lost request";
    EXPECT_EQ(refused.status, 401);
    EXPECT_FALSE(refused.ok());
}

TEST_F(HttpRequestTest, ProgressAndTheReplyLimit) {
    // The lambda captures nothing, so it writes to a static that is reset here on every run.
    static qint64 lastReceived = 0;
    lastReceived = 0;
    HttpOptions options;
    options.jsonContent = true;
    options.progress = [](qint64 received, qint64) { lastReceived = received; };
    const nlohmann::ordered_json body = {{"dir", ""}, {"name", "symlist.gz"}};
    const HttpResult whole = post("/download", body, options);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    // The last progress report must equal the full body size.
    EXPECT_EQ(lastReceived, whole.body.size());

    // A limit of N-1 bytes against a reply of N bytes must make the same download fail with
    // "refused" in its error.
    setMaxReplyBytes(whole.body.size() - 1);
    const HttpResult refused = post("/download", body, options);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(QLatin1String("refused")));
}

class StalledServerTest : public HttpRequestTest {
protected:
    // The server holds /update for 5000 ms, far beyond the 300 ms timeout below.
    QStringList extraArguments() override { return {QStringLiteral("--delay-update"), QStringLiteral("5000")}; }
};

TEST_F(StalledServerTest, ARequestWithoutTransferEndsAfterItsTimeout) {
    HttpOptions options;
    options.jsonContent = true;
    options.timeout = 300ms;
    const HttpResult stalled = post("/update", {{"name", "VNM"}, {"date", 20240104}, {"time", 0}}, options);
    EXPECT_FALSE(stalled.responded);
    EXPECT_FALSE(stalled.error.isEmpty());
}

// A reply that keeps a byte coming never stalls: the deadline alone ends it, and not before it has
// passed; one that is complete before the deadline is taken whole.
TEST(RequestDeadline, EndsADrippingReplyAtTheDeadlineAndNotBefore) {
    struct Case {
        const char *what;
        std::chrono::milliseconds interval;
        qsizetype piece;
        bool whole;
    };

    constexpr auto DEADLINE = 600ms;
    constexpr qsizetype BODY_BYTES = 40;
    // Case one sends 40 bytes one at a time every 50 ms, 2000 ms in all; bytes keep arriving, so
    // only the 600 ms deadline can end it. Case two sends all 40 bytes at 400 ms.
    const Case cases[] = {
        {"a byte every 50 ms, 2 s in all", 50ms, 1, false},
        {"the whole body 200 ms before the deadline", 400ms, BODY_BYTES, true},
    };
    for (const Case &c : cases) {
        DripServer server(QByteArray(BODY_BYTES, 'x'), c.interval, c.piece);
        ASSERT_TRUE(server.start());
        HttpOptions options;
        options.host = server.host();
        options.timeout = DEADLINE;
        QElapsedTimer clock;
        clock.start();
        const HttpResult reply = QCoro::waitFor(
            postRequest(QStringLiteral("/update"), {{"name", "VNM"}, {"date", 20240104}, {"time", 0}}, options));
        if (c.whole) {
            EXPECT_TRUE(reply.ok()) << c.what << ": " << reply.error.toStdString();
            EXPECT_EQ(reply.body, QByteArray(BODY_BYTES, 'x')) << c.what;
        } else {
            EXPECT_FALSE(reply.responded) << c.what << ": a cut-off reply is no answer";
            // The message gives the 600 ms deadline in seconds with one decimal.
            EXPECT_EQ(reply.error.toStdString(), "deadline of 0.6 s passed") << c.what;
            EXPECT_GE(clock.elapsed(), DEADLINE.count()) << c.what << ": never before the deadline";
        }
    }
}

// Once a reply has been answering for the floor's grace, an average rate below the floor ends it,
// long before the deadline; a reply at a fair rate, or one complete within the grace however slow,
// is taken whole.
TEST(RequestRateFloor, EndsADrippingReplyOnceItsAverageFallsBelowTheFloor) {
    struct Case {
        const char *what;
        qsizetype bytes;
        std::chrono::milliseconds interval;
        qsizetype piece;
        bool whole;
    };

    constexpr auto GRACE = 600ms;
    constexpr qint64 FLOOR = 1024;
    // At one byte per 50 ms the 1 MiB case averages 20 B/s, under the floor. 256 bytes per 50 ms
    // is 5120 B/s, finishing 4096 bytes in 16 pieces, about 800 ms. One byte per 20 ms finishes 10
    // bytes in about 200 ms.
    const Case cases[] = {
        {"1 MB announced, a byte every 50 ms", qsizetype{1} << 20, 50ms, 1, false},
        {"4 KiB at 5 KiB/s, past the grace", 4096, 50ms, 256, true},
        {"10 bytes at 50 B/s, within the grace", 10, 20ms, 1, true},
    };
    for (const Case &c : cases) {
        DripServer server(QByteArray(c.bytes, 'x'), c.interval, c.piece);
        ASSERT_TRUE(server.start());
        HttpOptions options;
        options.host = server.host();
        // The 5 s deadline lies well past the grace, so in case one only the rate floor can end
        // the reply early.
        options.timeout = 5s;
        options.rateFloor = {FLOOR, GRACE};
        QElapsedTimer clock;
        clock.start();
        const HttpResult reply =
            QCoro::waitFor(postRequest(QStringLiteral("/download"), {{"dir", "data"}, {"name", "VNM.gz"}}, options));
        if (c.whole) {
            EXPECT_TRUE(reply.ok()) << c.what << ": " << reply.error.toStdString();
            EXPECT_EQ(reply.body.size(), c.bytes) << c.what;
        } else {
            EXPECT_FALSE(reply.responded) << c.what << ": a cut-off reply is no answer";
            EXPECT_TRUE(reply.error.startsWith(QStringLiteral("average rate below 1024 bytes/s after")))
                << c.what << ": " << reply.error.toStdString();
            EXPECT_GE(clock.elapsed(), GRACE.count()) << c.what << ": never within the grace";
        }
    }
}

TEST_F(HttpRequestTest, NoServerMeansNoResponse) {
    // Nothing listens on the port once the server stops, so the request can get no answer.
    mServer.stop();
    const HttpResult lost = post("/getappconf", {{"date", 0}});
    EXPECT_FALSE(lost.responded);
    EXPECT_FALSE(lost.error.isEmpty());
}

} // namespace
