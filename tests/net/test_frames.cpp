/*
 * Checks the parsing and framing helpers of the live stream: sorting incoming text frames into
 * kinds, push frames, bar blocks sent plain or zlib-compressed, live bar lines and market depth
 * lists, plus the outgoing JSON frames and the reference trading day. Each test feeds fixed inputs
 * and compares the results with expected values. Malformed input must give nothing, and the tests
 * that capture logs also check that the failure was logged. Two helpers build one serialized bar
 * record and depth field lists of any length, so size limits can be exercised.
 */
#include "../logcapture.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "net/frames.h"
#include "net/livestream.h"

#include <gtest/gtest.h>

namespace {

// One input text and the frame kind it must map to.
struct ClassifyCase {
    const char *text;
    FrameKind kind;
};

// Each row checks which rule wins for one text; where two rules compete, the comment beside the
// row gives the reason.
TEST(FrameKinds, FirstMatchingRuleDecides) {
    const ClassifyCase cases[] = {
        {"error VNM 1 2 3 03", FrameKind::Error},
        {"ana123|x;VNM", FrameKind::Analytics},
        {"ana12345", FrameKind::BarLines}, // eight characters: not analytics, falls through
        {"ana[1234", FrameKind::Depth},    // short "ana" with a bracket is depth
        {"siggen1|a|b", FrameKind::Signals},
        {"siggen", FrameKind::Dropped},
        {"logout", FrameKind::SignOut},
        {"logout{", FrameKind::SignOut}, // sign-out comes before depth
        {"VNM{1|2", FrameKind::Depth},
        {"dashboard20240105", FrameKind::Dashboard},
        {"dashboard{x}", FrameKind::Depth}, // a brace wins over the dashboard prefix
        {"240105100000;VNM;1;2;1;2;3", FrameKind::BarLines},
        {"push{\"topic\":\"signals\"}", FrameKind::Push}, // a push comes before depth
        {"push[1|2", FrameKind::Depth},
        {"PUSH{1|2", FrameKind::Depth}, // a symbol's depth, whatever its name
    };
    for (const auto &c : cases) {
        EXPECT_EQ(classifyTextFrame(QString::fromLatin1(c.text)), c.kind) << c.text;
    }
}

// A push frame is push followed by a JSON object. The whole object, topic included, is kept in
// mData, hence three keys here.
TEST(PushFrames, ATopicAndTextsOrNothing) {
    const auto good =
        parsePushFrame(QStringLiteral(R"(push{"topic":".VNM_m30.Trend","title":"VNM m30 Trend","body":"b"})"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->mTopic, QStringLiteral(".VNM_m30.Trend"));
    EXPECT_EQ(good->mData.value(QStringLiteral("title")).toString(), QStringLiteral("VNM m30 Trend"));
    EXPECT_EQ(good->mData.size(), 3);
    LogCapture log;
    // Rejected: no topic, an empty topic, a number value, an unclosed object and an empty object.
    for (const char *bad : {R"(push{"title":"no topic"})", R"(push{"topic":""})", R"(push{"topic":"t","n":5})",
                            R"(push{"topic":"t")", "push{}"}) {
        EXPECT_FALSE(parsePushFrame(QString::fromLatin1(bad))) << bad;
    }
    // One log check covers the whole loop: some rejection must log a line containing push frame.
    EXPECT_TRUE(log.contains("push frame"));
}

// Serializes one bar with the high one above and the low one below the close and volume 10, giving
// the raw record bytes a bar block carries after its name line.
QByteArray record(uint32_t date, uint32_t time, float close) {
    std::vector<Bar> bars{Bar(date, time, close, close + 1, close - 1, close, 10)};
    return serialize(bars);
}

// A block is the wire name, a newline, then raw records. Its zlib-compressed form must give the
// same name and bars, and the leading 1 of the wire name is dropped from mName.
TEST(BarBlocks, PlainAndZlibFramesGiveTheSameBlock) {
    const QByteArray plain = "1EURUSD\n" + record(20240105, 100000, 50) + record(20240105, 100100, 51);
    const auto fromPlain = parseBarBlock(plain);
    const auto fromZlib = parseBarBlock(zlibCompress(plain));
    ASSERT_TRUE(fromPlain && fromZlib);
    EXPECT_EQ(fromPlain->mName, QStringLiteral("EURUSD"));
    EXPECT_EQ(fromZlib->mName, QStringLiteral("EURUSD"));
    ASSERT_EQ(fromPlain->mBars.size(), 2U);
    EXPECT_EQ(fromZlib->mBars.size(), 2U);
    // Date and time combine as date times 1,000,000 plus time: 20240105 and 100100 give
    // 20240105100100.
    EXPECT_EQ(fromPlain->mBars[1].mDateTime, 20240105100100);
}

// Each frame has one defect, and any one of them refuses the block as a whole.
TEST(BarBlocks, MalformedBlocksAreRefusedWhole) {
    LogCapture log;
    const QByteArray cases[] = {
        QByteArray("VNM"),                                           // no name line
        QByteArray("VNM\n") + record(20240105, 100000, 50).left(27), // a torn record
        QByteArray("\n") + record(20240105, 100000, 50),             // no name
        QByteArray("V M\n") + record(20240105, 100000, 50),          // not a symbol name
        QByteArray("\x78\x9c garbage", 10),                          // a zlib header without a stream
    };
    for (const QByteArray &frame : cases) {
        EXPECT_FALSE(parseBarBlock(frame)) << frame.toHex().toStdString();
    }
    EXPECT_TRUE(log.contains("bar block"));
}

// Only three lines are usable, two for VNM and one for 1EURUSD; they are grouped by name with the
// wire name kept as sent, unlike in bar blocks. A six-digit date gains its century, so
// 240105100000 becomes 20240105100000, and the volume-0 line logs empty bar!.
TEST(LiveBarLines, UsableLinesAreGroupedByWireName) {
    LogCapture log;
    const QString text = QStringLiteral("240105100000;VNM;50;51;49;50.5;1000\n"
                                        "240105100000;1EURUSD;1.1;1.2;1.0;1.15;7\n"
                                        "240105100100;VNM;50.5;52;50;51;300\n"
                                        "240105100200;VNM;50;51;49;50;0\n"    // volume 0
                                        "240105100300;VN;50;51;49;50;1\n"     // name too short
                                        "240105240000;VNM;50;51;49;50;1\n"    // time past 23:59:59
                                        "2401051003xx;VNM;50;51;49;50;1\n"    // not an integer
                                        "240105100400;VNM;50;51;49;50\n"      // six fields
                                        "240105100500;VNM;50;51;49;abc;1\n"   // price not a number
                                        "240105100600;VNM;50;500;49;50;1\n"); // fails the bar filter
    const LiveBars groups = parseLiveBarLines(text);
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].first, QStringLiteral("VNM"));
    ASSERT_EQ(groups[0].second.size(), 2U);
    EXPECT_EQ(groups[0].second[0].mDateTime, 20240105100000);
    EXPECT_EQ(groups[0].second[1].mVol, 300);
    EXPECT_EQ(groups[1].first, QStringLiteral("1EURUSD"));
    EXPECT_TRUE(log.contains("empty bar!"));
}

// Splits a pipe-joined field list, the form the depth tests pass to parseMarketDepth.
QStringList fields(const char *joined) {
    return QString::fromLatin1(joined).split(u'|');
}

TEST(MarketDepth, StockListHasLevelsAndTotals) {
    // Five levels a side: bid prices, bid volumes, offer prices, offer volumes, then two totals.
    const QStringList list =
        fields("10.1|10.0|9.9|9.8|9.7|150|12|5|1|2|10.2|10.3|10.4|10.5|10.6|7|1234|3|4|5|500|6000");
    // Volumes are shown times ten with thousands grouping: bid volume 150 becomes 1,500 and offer
    // volume 1234 becomes 12,340. The sixth row holds the two totals, 500 and 6000, as 5,000 and
    // 60,000 with empty price cells.
    const QList<QStringList> rows = parseMarketDepth(list, true, false);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1,500"), QStringLiteral("10.1"), QStringLiteral("10.2"),
                                    QStringLiteral("70")}));
    EXPECT_EQ(rows[1][0], QStringLiteral("120"));
    EXPECT_EQ(rows[1][3], QStringLiteral("12,340"));
    EXPECT_EQ(rows[5], (QStringList{QStringLiteral("5,000"), QString(), QString(), QStringLiteral("60,000")}));
    // The same list as any other instrument has 22 fields, not a multiple of four.
    LogCapture log;
    EXPECT_TRUE(parseMarketDepth(list, false, false).isEmpty());
    EXPECT_TRUE(log.contains("invalid market depth data"));
}

TEST(MarketDepth, DerivativeLevelsAreSortedAndScaled) {
    // The eight fields are two levels a side; volumes are shown times ten here too, so 20 becomes
    // 200.
    const QList<QStringList> rows = parseMarketDepth(fields("0.9|0.95|10|20|1.0|1.1|30|40"), false, true);
    ASSERT_EQ(rows.size(), 2);
    // Bids descending, offers ascending, prices times 1000 with one decimal.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("200"), QStringLiteral("950.0"), QStringLiteral("1000.0"),
                                    QStringLiteral("300")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("100"), QStringLiteral("900.0"), QStringLiteral("1100.0"),
                                    QStringLiteral("400")}));
}

// Each case fails on one field: a price, a bid volume in a stock list, and an offer volume. A
// depth frame with nothing after its brace gives no rows either.
TEST(MarketDepth, MalformedListsGiveNoRows) {
    LogCapture log;
    EXPECT_TRUE(parseMarketDepth(fields("abc|10|5|6"), false, true).isEmpty());
    EXPECT_TRUE(log.contains("invalid price abc"));
    EXPECT_TRUE(parseMarketDepth(fields("10.1|x|10.2|1|2|3"), true, false).isEmpty());
    EXPECT_TRUE(parseMarketDepth(fields("10.1|10|10.2|zz"), false, false).isEmpty());
    EXPECT_TRUE(parseDepthFrame(QStringLiteral("VNM{")).mRows.isEmpty());
}

TEST(MarketDepth, EmptyLevelsAndDashPrices) {
    // A level with a volume but no price shows "-" and sorts first; empty levels add no row.
    const QList<QStringList> rows = parseMarketDepth(fields("10|||2|5||7||||1|"), false, false);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
              (QStringList{QStringLiteral("50"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("10")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("7"), QString()}));
    // The name is the text before the bracket, and the eight fields after it give two rows.
    const DepthFrame frame = parseDepthFrame(QStringLiteral("VN30F2401[0.9|0.8|10|20|1.0|1.1|30|40"));
    EXPECT_EQ(frame.mName, QStringLiteral("VN30F2401"));
    EXPECT_EQ(frame.mRows.size(), 2);
}

// A depth field list of the levels a side: the best level first, bid prices falling from 100000,
// offer prices rising from 100001, each level's volume its number from 1.
QString depthList(qsizetype levels, bool stock) {
    QStringList list;
    list.reserve(4 * levels + 2);
    for (qsizetype i = 0; i < levels; ++i) {
        list << QString::number(100000 - i);
    }
    for (qsizetype i = 0; i < levels; ++i) {
        list << QString::number(i + 1);
    }
    for (qsizetype i = 0; i < levels; ++i) {
        list << QString::number(100001 + i);
    }
    for (qsizetype i = 0; i < levels; ++i) {
        list << QString::number(i + 1);
    }
    // Only a stock gets the two totals, making 4 × levels + 2 fields.
    if (stock) {
        list << QStringLiteral("5") << QStringLiteral("6");
    }
    return list.join(u'|');
}

// However many levels a frame brings, the rows hold the first ten a side as sent, as a frame of ten
// levels gives them, and a stock's totals; the list form is cut the same way.
TEST(MarketDepth, AtMostTenLevelsASideAreKept) {
    struct Case {
        const char *what;
        qsizetype levels;
        bool stock;
        qsizetype rows;
    };

    // A stock expects ten level rows plus its totals row; eleven or 100,000 levels still give ten
    // level rows.
    const Case cases[] = {
        {"100,000 levels of a stock", 100000, true, 11},
        {"100,000 levels of another instrument", 100000, false, 10},
        {"eleven levels", 11, false, 10},
        {"ten levels", 10, true, 11},
    };
    for (const Case &c : cases) {
        const QString name = c.stock ? QStringLiteral("VNM{") : QStringLiteral("EURUSD[");
        const DepthFrame frame = parseDepthFrame(name + depthList(c.levels, c.stock));
        ASSERT_EQ(frame.mRows.size(), c.rows) << c.what;
        // Row 0 is level one as sent, with volume 1 shown as 10 and prices 100000 and 100001; row
        // 9 is level ten, with volume 10 shown as 100 and prices 99991 and 100010.
        EXPECT_EQ(frame.mRows.first(), (QStringList{QStringLiteral("10"), QStringLiteral("100000"),
                                                    QStringLiteral("100001"), QStringLiteral("10")}))
            << c.what;
        EXPECT_EQ(frame.mRows.at(9), (QStringList{QStringLiteral("100"), QStringLiteral("99991"),
                                                  QStringLiteral("100010"), QStringLiteral("100")}))
            << c.what;
        if (c.stock) {
            EXPECT_EQ(frame.mRows.last(),
                      (QStringList{QStringLiteral("50"), QString(), QString(), QStringLiteral("60")}))
                << c.what;
        }
        // The list form, given the same fields, must produce exactly the frame's rows.
        EXPECT_EQ(parseMarketDepth(depthList(c.levels, c.stock).split(u'|'), c.stock, false), frame.mRows) << c.what;
    }
    LogCapture log;
    // One extra field makes 400,001 fields, not a multiple of four, so the whole frame is refused,
    // and the log line starts with the raw fields.
    EXPECT_TRUE(
        parseDepthFrame(QStringLiteral("EURUSD[") + depthList(100000, false) + QStringLiteral("|1")).mRows.isEmpty());
    EXPECT_TRUE(log.contains("invalid market depth data 100000|99999|")) << log.text();
}

// Two levels, the sort direction and the sign compareBidOffer must return.
struct CompareCase {
    const char *aPrice, *aVolume, *bPrice, *bVolume;
    bool descending;
    int sign;
};

// Only the sign is checked. From the cases: the higher price sorts first when descending and last
// when ascending, a level with no price sorts before a priced one, equal prices compare equal
// whatever the volumes, and two levels with no volume compare equal even at different prices.
TEST(MarketDepth, CompareBidOffer) {
    const CompareCase cases[] = {
        {"10", "1", "11", "1", true, 1}, {"10", "1", "11", "1", false, -1}, {"10", "", "11", "1", true, 1},
        {"10", "", "11", "", true, 0},   {"", "5", "11", "1", true, -1},    {"10", "1", "10", "2", true, 0},
        {"11", "1", "", "3", false, 1},
    };
    for (const auto &c : cases) {
        const BidOffer a(QString::fromLatin1(c.aPrice), QString::fromLatin1(c.aVolume));
        const BidOffer b(QString::fromLatin1(c.bPrice), QString::fromLatin1(c.bVolume));
        const int result = compareBidOffer(a, b, c.descending);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.aPrice << "/" << c.aVolume << " vs " << c.bPrice;
    }
    // A comma goes in every three digits from the right; three digits or fewer stay as they are.
    EXPECT_EQ(groupThousands(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(groupThousands(999), QStringLiteral("999"));
}

// The expected strings fix the key order, which is not alphabetical, so dump() must keep the keys
// in the order they were set. The update frame splits 20240105100137 into date 20240105 and time
// 100100, dropping the seconds.
TEST(OutgoingFrames, KeysInProtocolOrder) {
    EXPECT_EQ(updateFrame(QStringLiteral("1EURUSD"), 20240105100137, QStringLiteral("VNM")).dump(),
              R"({"cmd":"updatev3","name":"1EURUSD","date":20240105,"time":100100,"unsub":"VNM"})");
    EXPECT_EQ(unsubFrame(QStringLiteral("FPT")).dump(), R"({"cmd":"unsub","name":"FPT"})");
    EXPECT_EQ(dateFromFrame("getana", 0).dump(), R"({"cmd":"getana","date_from":0})");
    EXPECT_EQ(deleteAccountFrame(QStringLiteral("a@b.c"), QStringLiteral("7")).dump(),
              R"({"cmd":"delacc","email":"a@b.c","id":"7"})");
}

// Tuesday and Friday map to themselves, while Saturday, Sunday and Monday all go back to the
// Friday before.
TEST(OutgoingFrames, ReferenceDayIsTheLastCompleteTradingDay) {
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2024, 1, 9), QDate(2024, 1, 9)}, // Tuesday
        {QDate(2024, 1, 5), QDate(2024, 1, 5)}, // Friday
        {QDate(2024, 1, 6), QDate(2024, 1, 5)}, // Saturday
        {QDate(2024, 1, 7), QDate(2024, 1, 5)}, // Sunday
        {QDate(2024, 1, 8), QDate(2024, 1, 5)}, // Monday
    };
    for (const auto &[today, reference] : cases) {
        EXPECT_EQ(referenceDay(today), reference) << today.toString().toStdString();
    }
}

} // namespace
