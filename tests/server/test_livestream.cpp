// The live connection: the token at the handshake, bar blocks, live bar lines, market depth in
// both forms, analytics, signals, the dashboard and error reports.

#include "serverharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace {

// An "updatev3" command. A non-empty "unsub" names a symbol to drop in the same command, which is
// how a window switches symbols.
nlohmann::ordered_json updateCommand(const char *name, int64_t date, int64_t time, const char *unsub = "") {
    nlohmann::ordered_json command;
    command["cmd"] = "updatev3";
    command["name"] = name;
    command["date"] = date;
    command["time"] = time;
    command["unsub"] = unsub;
    return command;
}

// A bar block: the name, a line feed and records, the whole possibly a zlib stream.
struct Block {
    QByteArray mName;
    std::vector<Record> mRecords;
    // Set when the frame arrived as a zlib stream and was inflated.
    bool mCompressed = false;
};

// Inflates a frame that begins with the zlib header and splits it at the first line feed. A frame
// with no line feed, or whose remainder is not whole 28-byte records, gives nullopt. A name
// followed by no records passes with an empty vector.
std::optional<Block> readBlock(const QByteArray &frame) {
    Block block;
    QByteArray data = frame;
    if (frame.startsWith("\x78\x9c")) {
        const auto inflated = inflateStream(frame);
        if (!inflated) {
            return std::nullopt;
        }
        data = *inflated;
        block.mCompressed = true;
    }
    const qsizetype lf = data.indexOf('\n');
    if (lf < 0 || (data.size() - lf - 1) % 28 != 0) {
        return std::nullopt;
    }
    block.mName = data.left(lf);
    block.mRecords = decodeRecords(data.mid(lf + 1));
    return block;
}

// Live bar lines of a name: yymmddhhmmss;name;open;high;low;close;volume.
QStringList liveLines(const QStringList &texts, const QString &name) {
    QStringList out;
    for (const QString &text : texts) {
        if (text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('[')) ||
            text.startsWith(QLatin1String("error ")) || text.startsWith(QLatin1String("ana")) ||
            text.startsWith(QLatin1String("siggen")) || text.startsWith(QLatin1String("dashboard")) ||
            text == QLatin1String("logout")) {
            continue;
        }
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.section(QLatin1Char(';'), 1, 1) == name) {
                out << line;
            }
        }
    }
    return out;
}

// Keeps whole frames, unsplit, whose text begins with the prefix.
QStringList framesStartingWith(const QStringList &texts, const QString &prefix) {
    QStringList out;
    for (const QString &text : texts) {
        if (text.startsWith(prefix)) {
            out << text;
        }
    }
    return out;
}

// The change of a stock on the clock's day so far: its latest close against the day before's.
std::optional<double> dayChange(const QString &dataDir, const QString &name) {
    QFile file(dataDir + QStringLiteral("/data/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::optional<double> previous, current;
    for (const Record &r : decodeRecords(file.readAll())) {
        (r.mDate < TEST_NOW_DT / 1000000 ? previous : current) = r.mClose;
    }
    if (!previous || !current) {
        return std::nullopt;
    }
    return (*current - *previous) / *previous;
}

class ServerLiveStream : public ::testing::Test {
protected:
    void SetUp() override {
        // Live lines every 100 ms keep the waits short. The live connection is opened in SetUp, so
        // every test starts with a working socket.
        ASSERT_TRUE(mServer.start({QStringLiteral("--live-interval-ms"), QStringLiteral("100")}));
        mToken = signIn(mServer.port());
        ASSERT_FALSE(mToken.isEmpty());
        ASSERT_TRUE(mLive.open(mServer.port(), mToken));
    }

    // Prints the server's log only for failed tests.
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << mServer.log().toStdString();
        }
    }

    ServerProcess mServer;
    QByteArray mToken;
    LiveClient mLive;
};

// An empty token and a made-up token both fail the handshake, while a fresh sign-in token opens it
// on the same server.
TEST(ServerLiveHandshake, NeedsAValidToken) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    for (const QByteArray &token : {QByteArray(), QByteArray("not-a-token")}) {
        LiveClient live;
        EXPECT_FALSE(live.open(server.port(), token)) << token.toStdString();
    }
    LiveClient live;
    EXPECT_TRUE(live.open(server.port(), signIn(server.port())));
}

TEST_F(ServerLiveStream, UpdateAnswersABarBlockOfTheWireNameAfterTheMinute) {
    struct Case {
        const char *mName;
        int64_t mDate;
        int64_t mTime;
        bool mLarge;
    };

    // Only the 1EUR-USD case, two days back, is expected to come compressed, while the short spans
    // come as plain blocks.
    for (const Case &c : {Case{"FPT", 20240105, 93000, false}, Case{"1EUR-USD", 20240103, 0, true},
                          Case{"VN30F1M", 20240105, 95900, false}}) {
        // Clearing first makes the front frame the answer to this command rather than an earlier
        // one.
        mLive.mBinaries.clear();
        mLive.send(updateCommand(c.mName, c.mDate, c.mTime));
        ASSERT_TRUE(mLive.waitFor([&] { return !mLive.mBinaries.empty(); })) << c.mName;
        const auto block = readBlock(mLive.mBinaries.front());
        ASSERT_TRUE(block.has_value()) << c.mName;
        EXPECT_EQ(block->mName, QByteArray(c.mName));
        EXPECT_EQ(block->mCompressed, c.mLarge) << c.mName;
        for (const Record &r : block->mRecords) {
            // Every record lies in a later minute than requested and before the clock's running
            // minute.
            ASSERT_GT(r.dateTime() / 100, (c.mDate * 1000000 + c.mTime) / 100) << c.mName;
            ASSERT_LT(r.dateTime() / 100, TEST_NOW_DT / 100) << c.mName;
        }
    }
}

TEST_F(ServerLiveStream, SubscribedSymbolsGetLiveLinesAndDepthUntilUnsubscribed) {
    mLive.send(updateCommand("FPT", 20240105, 95000));
    mLive.send(updateCommand("VN30F1M", 20240105, 95000));
    mLive.send(updateCommand("1EUR-USD", 20240105, 95000));
    // Waits for live lines of FPT and 1EUR-USD and for all three depth forms. The world symbol's
    // depth frame starts with "EUR-USD[", without the leading "1".
    ASSERT_TRUE(mLive.waitFor([&] {
        return !liveLines(mLive.mTexts, QStringLiteral("FPT")).isEmpty() &&
               !liveLines(mLive.mTexts, QStringLiteral("1EUR-USD")).isEmpty() &&
               !framesStartingWith(mLive.mTexts, QStringLiteral("FPT{")).isEmpty() &&
               !framesStartingWith(mLive.mTexts, QStringLiteral("VN30F1M[")).isEmpty() &&
               !framesStartingWith(mLive.mTexts, QStringLiteral("EUR-USD[")).isEmpty();
    }));
    // Twelve digits of yymmddhhmmss, a name of at least three characters, four prices and a
    // positive volume without a leading zero.
    static const QRegularExpression line(
        QStringLiteral("^\\d{12};[^;]{3,};[0-9.]+;[0-9.]+;[0-9.]+;[0-9.]+;[1-9]\\d*$"));
    for (const QString &l : liveLines(mLive.mTexts, QStringLiteral("FPT"))) {
        ASSERT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        const QStringList f = l.split(QLatin1Char(';'));
        // Field 0 is yymmddhhmmss, so characters 6 to 9 give hhmm. A value of 1000 or later means
        // the running minute rather than history.
        EXPECT_EQ(f[0].left(6), QStringLiteral("240105"));
        EXPECT_GE(f[0].mid(6, 4).toInt(), 1000); // the running minute, not history
        // Fields 2 to 5 are open, high, low and close. The low must not exceed the open or close,
        // and the high must not be below them.
        EXPECT_LE(f[4].toDouble(), std::min(f[2].toDouble(), f[5].toDouble()));
        EXPECT_GE(f[3].toDouble(), std::max(f[2].toDouble(), f[5].toDouble()));
    }
    // Stock depth: 4 groups of levels and two totals; other depth: 4 groups.
    const QStringList stock =
        framesStartingWith(mLive.mTexts, QStringLiteral("FPT{")).front().mid(4).split(QLatin1Char('|'));
    // mid(4) drops "FPT{". For example, ten '|' fields leave eight after the two totals, which
    // makes two groups of four.
    EXPECT_EQ((stock.size() - 2) % 4, 0);
    const QStringList future =
        framesStartingWith(mLive.mTexts, QStringLiteral("VN30F1M[")).front().mid(8).split(QLatin1Char('|'));
    ASSERT_EQ(future.size() % 4, 0);
    // The future's prices are sent in thousands: 1.2851 for 1285.1.
    EXPECT_GT(future[0].toDouble(), 0.5);
    EXPECT_LT(future[0].toDouble(), 5.0);
    // Every depth field of both frames must parse as a number.
    for (const QString &field : stock + future) {
        bool number = false;
        field.toDouble(&number);
        EXPECT_TRUE(number) << field.toStdString();
    }

    nlohmann::ordered_json unsub{{"cmd", "unsub"}, {"name", "FPT"}};
    mLive.send(unsub);
    // Switching a window from one symbol to another: "unsub" inside the update.
    mLive.send(updateCommand("HPG", 20240105, 95000, "1EUR-USD"));
    // The dashboard reply serves as a marker: once it arrives, the unsub and the switching update
    // sent before it have been handled.
    mLive.send({{"cmd", "getdashboard"}, {"date_from", 0}});
    ASSERT_TRUE(
        mLive.waitFor([&] { return !framesStartingWith(mLive.mTexts, QStringLiteral("dashboard")).isEmpty(); }));
    // Texts are cleared only after the marker, so the three HPG lines and the absences below come
    // from after the unsubscribes. VN30F1M was never dropped and keeps its lines.
    mLive.mTexts.clear();
    ASSERT_TRUE(mLive.waitFor([&] { return liveLines(mLive.mTexts, QStringLiteral("HPG")).size() >= 3; }));
    EXPECT_TRUE(liveLines(mLive.mTexts, QStringLiteral("FPT")).isEmpty());
    EXPECT_TRUE(liveLines(mLive.mTexts, QStringLiteral("1EUR-USD")).isEmpty());
    EXPECT_FALSE(liveLines(mLive.mTexts, QStringLiteral("VN30F1M")).isEmpty());
}

TEST_F(ServerLiveStream, AnalyticsSignalsAndDashboardFrames) {
    mLive.send({{"cmd", "getana"}, {"date_from", 0}});
    mLive.send({{"cmd", "getsiggen"}, {"date_from", 0}});
    mLive.send({{"cmd", "getdashboard"}, {"date_from", 0}});
    ASSERT_TRUE(mLive.waitFor([&] {
        return !framesStartingWith(mLive.mTexts, QStringLiteral("ana")).isEmpty() &&
               !framesStartingWith(mLive.mTexts, QStringLiteral("siggen")).isEmpty() &&
               !framesStartingWith(mLive.mTexts, QStringLiteral("dashboard")).isEmpty();
    }));
    const QString ana = framesStartingWith(mLive.mTexts, QStringLiteral("ana")).front();
    EXPECT_GT(ana.size(), 8);
    // After "ana", the frame must start with eight digits and a '|'.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}\\|")).match(ana.mid(3)).hasMatch());
    // mid(6) drops "siggen". Each signal line has either three or five '|' fields.
    const QStringList signals =
        framesStartingWith(mLive.mTexts, QStringLiteral("siggen")).front().mid(6).split(QLatin1Char('\n'));
    for (const QString &s : signals) {
        const auto fields = s.split(QLatin1Char('|')).size();
        EXPECT_TRUE(fields == 3 || fields == 5) << s.toStdString();
    }
    const QString dashboard = framesStartingWith(mLive.mTexts, QStringLiteral("dashboard")).front();
    // Characters 9 to 16, just after "dashboard", hold the clock's date as yyyymmdd.
    EXPECT_EQ(dashboard.mid(9, 8), QStringLiteral("20240105"));
    for (const char *list : {"d1up", "d1down", "w1up", "w1down", "highvol", "lowvol", "breakout", "breakdown"}) {
        EXPECT_TRUE(dashboard.contains(QStringLiteral("|%1:").arg(QString::fromLatin1(list)))) << list;
    }
    // Every daily riser listed rose more than every daily faller listed, on the bars served.
    const QString risers = dashboard.section(QStringLiteral("|d1up:"), 1).section(QLatin1Char('|'), 0, 0);
    const QString fallers = dashboard.section(QStringLiteral("|d1down:"), 1).section(QLatin1Char('|'), 0, 0);
    ASSERT_FALSE(risers.isEmpty());
    ASSERT_FALSE(fallers.isEmpty());
    double lowestRise = 1e9, highestFall = -1e9;
    for (const QString &name : risers.split(QLatin1Char(','))) {
        // A name without a computable change counts as -1e9 among risers and 1e9 among fallers, so
        // it makes the comparison below fail.
        lowestRise = std::min(lowestRise, dayChange(mServer.dataDir(), name).value_or(-1e9));
    }
    for (const QString &name : fallers.split(QLatin1Char(','))) {
        highestFall = std::max(highestFall, dayChange(mServer.dataDir(), name).value_or(1e9));
    }
    EXPECT_GT(lowestRise, highestFall);
    // A dashboard of the same day is not sent again.
    mLive.mTexts.clear();
    // The "nonsense" command draws an error frame. Since commands are answered in order, that
    // frame shows the same-day dashboard request was handled and sent nothing.
    mLive.send({{"cmd", "getdashboard"}, {"date_from", 20240105}});
    mLive.send({{"cmd", "nonsense"}});
    ASSERT_TRUE(mLive.waitFor([&] { return !framesStartingWith(mLive.mTexts, QStringLiteral("error ")).isEmpty(); }));
    EXPECT_TRUE(framesStartingWith(mLive.mTexts, QStringLiteral("dashboard")).isEmpty());
}

TEST_F(ServerLiveStream, UnknownSymbolsAndMalformedCommandsGetErrorFrames) {
    struct Case {
        QString mCommand;
        QString mExpected; // a regular expression of the error frame
    };

    // For the unknown world symbol, the error names "NOPE" without the leading "1", followed by
    // four more tokens. An impossible date, text that is not JSON, and a JSON array each end their
    // error with " 03".
    const Case cases[] = {
        {QString::fromStdString(updateCommand("1NOPE", 20240105, 0).dump()),
         QStringLiteral("^error NOPE \\S+ \\S+ \\S+ \\S+$")},
        {QString::fromStdString(updateCommand("FPT", 20241399, 0).dump()), QStringLiteral(" 03$")},
        {QStringLiteral("{not json"), QStringLiteral(" 03$")},
        {QStringLiteral("[1,2]"), QStringLiteral(" 03$")},
    };
    for (const Case &c : cases) {
        mLive.mTexts.clear();
        // Sends the raw text through the socket, since these cases include text that is not valid
        // JSON.
        mLive.mSocket.sendTextMessage(c.mCommand);
        ASSERT_TRUE(mLive.waitFor([&] {
            return !framesStartingWith(mLive.mTexts, QStringLiteral("error ")).isEmpty();
        })) << c.mCommand.toStdString();
        EXPECT_TRUE(QRegularExpression(c.mExpected).match(mLive.mTexts.front()).hasMatch())
            << mLive.mTexts.front().toStdString();
    }
    // None of the errors closes the connection.
    EXPECT_FALSE(mLive.mClosed);
}

// The push frames of the topic: "push" and a JSON object with topic, title and body.
std::vector<nlohmann::json> pushesOf(const QStringList &texts, const std::string &topic) {
    // mid(4) drops "push". Parsing with exceptions off gives a discarded value for bad JSON, which
    // is not an object and is skipped.
    std::vector<nlohmann::json> out;
    for (const QString &text : framesStartingWith(texts, QStringLiteral("push{"))) {
        const auto message = nlohmann::json::parse(text.mid(4).toStdString(), nullptr, false);
        if (message.is_object() && message.value("topic", std::string()) == topic) {
            out.push_back(message);
        }
    }
    return out;
}

// The account's stored alert topics are watched on the sample market: the latest event of the day
// of each one with a rule here is pushed once, titled with the symbol and timeframe code first. A
// world symbol goes by its name; its wire name, a topic without a rule and the feeds push nothing.
TEST_F(ServerLiveStream, StoredAlertTopicsArePushedOncePerEvent) {
    // The stored string starts with "tok|signals" and lists the topics separated by ';'. These are
    // the two ruled topics, the wire-name variant and the topic without a rule.
    const std::string topics = "tok|signals;.VNM_m1.RSI_50;.EUR-USD_m1.RSI_50;.1EUR-USD_m1.RSI_50;.VNM_m1.Trend";
    ASSERT_EQ(post(mServer.port(), QStringLiteral("/settopics"), {{"deviceid", "x"}, {"token_topics", topics}}, mToken)
                  .mStatus,
              200);
    ASSERT_TRUE(mLive.waitFor([&] {
        return !pushesOf(mLive.mTexts, ".VNM_m1.RSI_50").empty() &&
               !pushesOf(mLive.mTexts, ".EUR-USD_m1.RSI_50").empty();
    }));
    // The predicate never becomes true, so this always waits the full 500 ms, long enough for a
    // repeated push to show up.
    mLive.waitFor([] { return false; }, 500); // five more live ticks
    for (const auto &[topic, subject] : {std::pair{".VNM_m1.RSI_50", "VNM m1"}, {".EUR-USD_m1.RSI_50", "EUR-USD m1"}}) {
        const std::vector<nlohmann::json> pushed = pushesOf(mLive.mTexts, topic);
        ASSERT_EQ(pushed.size(), 1U) << topic;
        // rfind with position 0 returns 0 only when the title starts with the symbol, the
        // timeframe code and the rule's text.
        EXPECT_EQ(pushed.front().value("title", std::string()).rfind(std::string(subject) + " RSI crosses 50", 0), 0U)
            << pushed.front().dump();
        EXPECT_EQ(pushed.front().value("body", std::string()).rfind(std::string(subject) + ": RSI crossed 50 at ", 0),
                  0U)
            << pushed.front().dump();
    }
    for (const char *silent : {".1EUR-USD_m1.RSI_50", ".VNM_m1.Trend", "signals"}) {
        EXPECT_TRUE(pushesOf(mLive.mTexts, silent).empty()) << silent;
    }
}

// Burst mode: lines at the given rate, taken by the subscribed symbols in turn, each a newer state
// of the forming bar than the one before it (same minute: more volume, a range that only widens),
// and the completed minute's line carrying the history's prices and more volume than any burst line.
TEST(ServerLiveBurst, SpreadsValidFormingBarUpdatesOverTheSubscribedSymbols) {
    // Burst rate in lines per second, shared by all subscribed symbols.
    constexpr int RATE = 400;
    ServerProcess server;
    // Eight seconds before the minute turns, so that the test sees a completed minute.
    ASSERT_TRUE(server.start(
        {QStringLiteral("--burst"), QString::number(RATE), QStringLiteral("--now"), QStringLiteral("20240105100052")}));
    LiveClient live;
    ASSERT_TRUE(live.open(server.port(), signIn(server.port())));
    const QStringList names{QStringLiteral("FPT"), QStringLiteral("HPG"), QStringLiteral("1EUR-USD")};
    QElapsedTimer elapsed;
    elapsed.start();
    for (const QString &name : names) {
        live.send(updateCommand(name.toLatin1().constData(), 20240105, 95000));
    }
    // Counts the distinct yymmddhhmm prefixes among a name's lines, which is the number of minutes
    // seen.
    const auto minutesOf = [&](const QString &name) {
        std::set<QString> minutes;
        for (const QString &l : liveLines(live.mTexts, name)) {
            minutes.insert(l.left(10));
        }
        return minutes.size();
    };
    // Two minutes in FPT's lines mean the minute turned and the 10:00 minute is complete.
    ASSERT_TRUE(live.waitFor([&] { return minutesOf(QStringLiteral("FPT")) >= 2; })) << server.log().toStdString();
    // The time is measured from before the subscriptions, so it bounds how long the burst ran.
    const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;

    std::map<QString, qsizetype> counts;
    for (const QString &name : names) {
        const QStringList lines = liveLines(live.mTexts, name);
        counts[name] = lines.size();
        QStringList previous;
        for (const QString &l : lines) {
            const QStringList f = l.split(QLatin1Char(';'));
            ASSERT_EQ(f.size(), 7) << l.toStdString();
            EXPECT_LE(f[4].toDouble(), std::min(f[2].toDouble(), f[5].toDouble())) << l.toStdString();
            EXPECT_GE(f[3].toDouble(), std::max(f[2].toDouble(), f[5].toDouble())) << l.toStdString();
            if (!previous.isEmpty()) {
                // Minutes never go backwards within a symbol's lines.
                ASSERT_GE(f[0].left(10), previous[0].left(10)) << l.toStdString();
            }
            // Within one minute, the open stays the same, the volume rises strictly, the high
            // never falls and the low never rises.
            if (!previous.isEmpty() && f[0].left(10) == previous[0].left(10)) {
                EXPECT_EQ(f[2], previous[2]) << l.toStdString();
                EXPECT_GT(f[6].toLongLong(), previous[6].toLongLong()) << l.toStdString();
                EXPECT_GE(f[3].toDouble(), previous[3].toDouble()) << l.toStdString();
                EXPECT_LE(f[4].toDouble(), previous[4].toDouble()) << l.toStdString();
            }
            previous = f;
        }
    }
    const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end(),
                                                    [](const auto &a, const auto &b) { return a.second < b.second; });
    // Taking turns keeps the three symbols' line counts within 3 of each other.
    EXPECT_LE(most->second - fewest->second, 3) << "taken in turn";
    // FPT gets about a third of the lines. For example, after 2 seconds, 3 * FPT <= 400 * 3 + 3
    // allows at most 401 lines.
    EXPECT_LE(counts[QStringLiteral("FPT")] * 3, RATE * (seconds + 1) + 3) << "no faster than the rate";

    // The completed 10:00 minute as the history gives it.
    QString completed;
    // Keeps the last line stamped 10:00, which is that minute's final, completed state.
    for (const QString &l : liveLines(live.mTexts, QStringLiteral("FPT"))) {
        if (l.startsWith(QLatin1String("2401051000"))) {
            completed = l;
        }
    }
    live.mBinaries.clear();
    // Asking from 09:59 makes the block's first record the 10:00 bar.
    live.send(updateCommand("FPT", 20240105, 95900));
    ASSERT_TRUE(live.waitFor([&] { return !live.mBinaries.empty(); }));
    const auto block = readBlock(live.mBinaries.front());
    ASSERT_TRUE(block && !block->mRecords.empty());
    const Record &history = block->mRecords.front();
    ASSERT_EQ(history.dateTime(), 20240105100000);
    const QStringList f = completed.split(QLatin1Char(';'));
    ASSERT_EQ(f.size(), 7) << completed.toStdString();
    // The completed line's prices must match the history's bar to within 1e-3.
    EXPECT_NEAR(f[2].toDouble(), history.mOpen, 1e-3);
    EXPECT_NEAR(f[3].toDouble(), history.mHigh, 1e-3);
    EXPECT_NEAR(f[4].toDouble(), history.mLow, 1e-3);
    EXPECT_NEAR(f[5].toDouble(), history.mClose, 1e-3);
    // The live volume must exceed the history bar's volume.
    EXPECT_GT(f[6].toLongLong(), history.mVolume) << "each burst line added a lot";
}

} // namespace
