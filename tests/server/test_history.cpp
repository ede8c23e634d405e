// History served over HTTP: "/update" answers zlib-compressed records after a minute, the
// sessions and the continuity of the generated walk.

#include "serverharness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

// The body of an "/update" request: the symbol name, a yyyymmdd date and an hhmmss time after
// which bars are wanted.
nlohmann::ordered_json updateBody(const char *name, int64_t date, int64_t time) {
    nlohmann::ordered_json body;
    body["name"] = name;
    body["date"] = date;
    body["time"] = time;
    return body;
}

// Reads an uncompressed history file from the server's data folder. A file that cannot be opened
// gives an empty vector, which the callers assert against.
std::vector<Record> readHistoryFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? decodeRecords(file.readAll()) : std::vector<Record>{};
}

// Splits a yyyymmdd number by division. For example, 20240105 gives year 2024, month 1, day 5, and
// QDate reports 5 for that Friday.
int dayOfWeek(uint32_t ymd) {
    return QDate(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100))
        .dayOfWeek(); // 1 = Monday ... 7 = Sunday
}

// Accepts a bar only with positive volume and low, a low no higher than the open, close and high,
// and a high no lower than the open and close. The high must also be below five times the low,
// which bounds any bar's range.
bool isValidRecord(const Record &r) {
    return r.mVolume > 0 && r.mLow > 0 && r.mLow <= r.mOpen && r.mLow <= r.mClose && r.mLow <= r.mHigh &&
           r.mHigh >= r.mOpen && r.mHigh >= r.mClose && r.mHigh < 5 * r.mLow;
}

class ServerHistory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mServer.start());
        mToken = signIn(mServer.port());
        ASSERT_FALSE(mToken.isEmpty());
    }

    ServerProcess mServer;
    QByteArray mToken;
};

TEST_F(ServerHistory, UpdateAnswersCompressedRecordsOfLaterMinutesOnly) {
    struct Case {
        const char *mName;
        int64_t mDate;
        int64_t mTime;
        int64_t mLastMinute; // the minute before now in the symbol's zone: world symbols run on UTC
    };

    // FPT's last minute, 09:59, and 1EUR-USD's, 02:59, fall on the same day seven hours apart, so
    // both end at the minute before the same clock moment.
    for (const Case &c : {Case{"FPT", 20240104, 142900, 202401050959}, Case{"1EUR-USD", 20240105, 13000, 202401050259},
                          Case{"VN30F1M", 20240103, 90000, 202401050959}}) {
        const HttpReply reply =
            post(mServer.port(), QStringLiteral("/update"), updateBody(c.mName, c.mDate, c.mTime), mToken);
        ASSERT_EQ(reply.mStatus, 200) << c.mName;
        // The body must begin with the zlib stream header, not be a gzip file as "/download"
        // serves.
        ASSERT_TRUE(reply.mBody.startsWith("\x78\x9c")) << c.mName;
        const auto raw = inflateStream(reply.mBody);
        ASSERT_TRUE(raw.has_value()) << c.mName;
        ASSERT_EQ(raw->size() % 28, 0) << c.mName;
        const std::vector<Record> records = decodeRecords(*raw);
        ASSERT_FALSE(records.empty()) << c.mName;
        // Builds yyyymmddhhmmss from the request. Dividing by 100 drops the seconds, so 20240104
        // and 142900 become minute 202401041429, and the first record must fall in a later minute.
        const int64_t from = c.mDate * 1000000 + c.mTime;
        EXPECT_GT(records.front().dateTime() / 100, from / 100) << c.mName;
        // Nothing of the running minute: it is still forming and comes as a live line.
        EXPECT_EQ(records.back().dateTime() / 100, c.mLastMinute) << c.mName;
        // Minutes must rise strictly, so no minute is served twice.
        for (size_t i = 1; i < records.size(); ++i) {
            ASSERT_LT(records[i - 1].dateTime() / 100, records[i].dateTime() / 100) << c.mName << " at " << i;
        }
        for (const Record &r : records) {
            ASSERT_TRUE(isValidRecord(r)) << c.mName << " " << r.dateTime();
        }
    }
}

TEST_F(ServerHistory, UpdateWithNothingNewerAnswersFewerThanFourBytes) {
    // 09:59 is already the last completed minute on the test clock, so nothing newer exists and
    // the body stays under 4 bytes.
    const HttpReply reply = post(mServer.port(), QStringLiteral("/update"), updateBody("FPT", 20240105, 95900), mToken);
    EXPECT_EQ(reply.mStatus, 200);
    EXPECT_LT(reply.mBody.size(), 4);
}

TEST_F(ServerHistory, UpdateRefusesUnknownSymbolsAndBadTimes) {
    struct Case {
        nlohmann::ordered_json mBody;
        int mStatus;
    };

    nlohmann::ordered_json textDate = updateBody("FPT", 0, 0);
    textDate["date"] = "yesterday";
    // An unknown name and a name with "../" both give 404 here. A time of 999999, a date given as
    // text, and a body without date and time give 400.
    const Case cases[] = {
        {updateBody("NOPE", 20240104, 0), 404},         {updateBody("../FPT", 20240104, 0), 404},
        {updateBody("FPT", 20240104, 999999), 400},     {textDate, 400},
        {nlohmann::ordered_json{{"name", "FPT"}}, 400},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(post(mServer.port(), QStringLiteral("/update"), c.mBody, mToken).mStatus, c.mStatus)
            << c.mBody.dump();
    }
}

TEST_F(ServerHistory, VietnameseBarsKeepTheSessionsAndWorldBarsTradeAroundTheClockOnWeekdays) {
    // Reads the generated files straight from the data folder, bypassing HTTP, to check the walk
    // itself.
    const std::vector<Record> vn = readHistoryFile(mServer.dataDir() + QStringLiteral("/data/FPT"));
    const std::vector<Record> world = readHistoryFile(mServer.dataDir() + QStringLiteral("/data/1EUR-USD"));
    ASSERT_FALSE(vn.empty());
    ASSERT_FALSE(world.empty());
    std::set<uint32_t> vnTimes;
    for (const Record &r : vn) {
        // mTime is hhmmss, so dividing by 100 gives hhmm. For example, 143000 becomes 1430.
        const uint32_t hhmm = r.mTime / 100;
        const bool morning = hhmm >= 900 && hhmm <= 1130;
        const bool afternoon = hhmm >= 1300 && hhmm < 1430;
        // Vietnamese bars fall only from 09:00 to 11:30 inclusive, from 13:00 up to 14:29, and in
        // the single 14:45 bar, so the minutes 14:30 to 14:44 never appear.
        ASSERT_TRUE(morning || afternoon || hhmm == 1445) << r.dateTime();
        ASSERT_LE(dayOfWeek(r.mDate), 5) << r.dateTime();
        vnTimes.insert(hhmm);
    }
    // Both edge minutes must actually occur, not just be allowed.
    EXPECT_TRUE(vnTimes.count(1445));
    EXPECT_TRUE(vnTimes.count(1130));
    std::set<uint32_t> worldHours;
    for (const Record &r : world) {
        ASSERT_LE(dayOfWeek(r.mDate), 5) << r.dateTime();
        worldHours.insert(r.mTime / 10000);
    }
    // World bars may not fall on weekends, yet they must fill all 24 hours of the weekday clock.
    EXPECT_EQ(worldHours.size(), 24U);
}

TEST_F(ServerHistory, FifteenMinuteFileHoldsTheSameTradingAsTheMinuteFile) {
    // One Vietnamese stock and one world symbol, each compared against its own ".m15" file.
    for (const QString &name : {QStringLiteral("FPT"), QStringLiteral("1US30")}) {
        const std::vector<Record> m1 = readHistoryFile(mServer.dataDir() + QStringLiteral("/data/") + name);
        const std::vector<Record> m15 =
            readHistoryFile(mServer.dataDir() + QStringLiteral("/data/") + name + QStringLiteral(".m15"));
        ASSERT_FALSE(m15.empty());
        uint64_t volume1 = 0, volume15 = 0;
        for (const Record &r : m1) {
            volume1 += r.mVolume;
        }
        for (const Record &r : m15) {
            volume15 += r.mVolume;
            // Fifteen-minute bars carry whole minutes, so their seconds are always zero.
            ASSERT_EQ(r.mTime % 100, 0U);
        }
        // The same trading is regrouped, so the summed volumes and the last close must match
        // exactly.
        EXPECT_EQ(volume1, volume15) << name.toStdString();
        EXPECT_EQ(m15.back().mClose, m1.back().mClose) << name.toStdString();
        // There must be at most about a tenth as many fifteen-minute bars as minute bars. For
        // example, 1000 minute bars allow m15 * 10 < 1010, which means at most 100.
        EXPECT_LT(m15.size() * 10, m1.size() + 10) << name.toStdString();
    }
}

TEST(ServerHistoryData, SameSeedGivesSameFilesAndARestartOnlyAppends) {
    // Each server lives only inside its braces and writes into its own temporary folder. The files
    // are read after all three starts.
    QTemporaryDir a, b;
    QByteArray first, second, other;
    {
        ServerProcess server;
        ASSERT_TRUE(server.start({}, a.filePath(QStringLiteral("d"))));
    }
    {
        ServerProcess server;
        ASSERT_TRUE(server.start({}, b.filePath(QStringLiteral("d"))));
    }
    QFile fa(a.filePath(QStringLiteral("d/data/VNM")));
    QFile fb(b.filePath(QStringLiteral("d/data/VNM")));
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    first = fa.readAll();
    // Two first starts with the default seed must write byte-identical files.
    EXPECT_EQ(first, fb.readAll());
    fa.close();
    {
        ServerProcess server; // a later start on the same folder extends the history
        ASSERT_TRUE(
            server.start({QStringLiteral("--now"), QStringLiteral("202401051430")}, a.filePath(QStringLiteral("d"))));
    }
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    second = fa.readAll();
    EXPECT_GT(second.size(), first.size());
    // The old bytes must be an unchanged prefix, so the restart only appended.
    EXPECT_EQ(second.left(first.size()), first);
    const std::vector<Record> extended = decodeRecords(second);
    for (size_t i = 1; i < extended.size(); ++i) {
        ASSERT_LT(extended[i - 1].dateTime(), extended[i].dateTime()) << i;
    }
    // The extended history ends at 14:29, the minute before the "--now" of 14:30.
    EXPECT_EQ(extended.back().dateTime(), 20240105142900);
    QTemporaryDir c;
    {
        ServerProcess server;
        // A different seed must produce a different walk.
        ASSERT_TRUE(server.start({QStringLiteral("--seed"), QStringLiteral("7")}, c.filePath(QStringLiteral("d"))));
    }
    QFile fc(c.filePath(QStringLiteral("d/data/VNM")));
    ASSERT_TRUE(fc.open(QIODevice::ReadOnly));
    EXPECT_NE(fc.readAll(), first);
}

} // namespace
