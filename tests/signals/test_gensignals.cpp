/*
 * Feeds signal lines to addGenSignal, which returns 1 for a new trade, SIGNAL_UPDATED when a
 * trade's result changes and 0 for anything else. It keeps appData.mGenSigs, the lines to store,
 * and appData.mTrade, each key's trades in datetime order. Lines come in the five-field form
 * (symbol, timeframe, direction, datetime, result) or as a code, datetime and result, where
 * getTradeKey turns the code into the key. Further tests cover the trim to KEPT_SIGNALS, alert
 * texts from sigToMsg, the stored file read back through readSecurely, and quotedBodyLines.
 */
#include "../logcapture.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "net/protectedfile.h"
#include "signals/anasiggenpull.h"
#include "signals/gensignals.h"
#include "signalsfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <vector>

namespace {

// One line, the value addGenSignal must return for it, and the message shown when it does not.
struct Step {
    const char *mLine;
    int64_t mResult;
    const char *mWhy;
};

using GenSignalsTest = SignalsTest;

// Lines in arrival order, each with what addGenSignal must report.
TEST_F(GenSignalsTest, LinesAreTakenOnceAndResultsReplaceOpenTrades) {
    // Code 0 names US30|D1|BUY here, so its lines reach the same trade as the five-field US30
    // lines.
    const std::vector<Step> steps{
        {"US30|D1|BUY|20240105-000000|N", 1, "a new trade"},
        {"US30|D1|BUY|20240105-000000|N", 0, "the same line again"},
        {"US30|D1|BUY|20240105-000000|+120", SIGNAL_UPDATED, "the trade's result arrives"},
        {"US30|D1|BUY|20240105-000000|+120", 0, "the same result again"},
        {"0|20240105-000000|+120", 0, "code 0 names the same trade, result unchanged"},
        {"0|20240108-000000|N", 1, "code 0 opens a newer trade of the same key"},
        {"US30|D1|BUY|20240103-000000|N", 0, "an open line older than the newest trade"},
        {"1EUR-USD|H1|BUY|20240105-100000|N", 1, "the world prefix is not part of the key"},
        {"US30|D1|BUY|20240105|N", 0, "a datetime without its time"},
        {"US30|D1|BUY|2024x105-000000|N", 0, "a datetime that is no number"},
        {"US30|D1|BUY|202401020240108-000000|N", 0, "a date that would overflow the datetime"},
        {"US30|D1|BUY|20240105-240000|N", 0, "no time of day"},
        {"US30|D1|BUY|20240105--1|N", 0, "three parts"},
        {"US30|D1|20240105-000000|N", 0, "four fields"},
        {"77|20240105-000000|N", 0, "a code no table knows"},
        {"", 0, "an empty line"},
        {"EUR-USD|H1|BUY|20240105-100000|-15", SIGNAL_UPDATED, "the result of an open world trade"},
        {"2|20240105-000000|N", 1, "a trade opened by its code"},
        {"SPX500|D1|BUY|20240105-000000|+4", SIGNAL_UPDATED, "its result in the five-field form"},
    };
    // The steps share state, so each result depends on every line before it.
    for (const Step &step : steps) {
        EXPECT_EQ(addGenSignal(QString::fromLatin1(step.mLine)), step.mResult) << step.mWhy;
    }
    // A result replaces the open line of its trade whatever form either came in.
    EXPECT_EQ(appData.mGenSigs,
              QStringList({QStringLiteral("US30|D1|BUY|20240105-000000|+120"), QStringLiteral("0|20240108-000000|N"),
                           QStringLiteral("EUR-USD|H1|BUY|20240105-100000|-15"),
                           QStringLiteral("SPX500|D1|BUY|20240105-000000|+4")}));
    // Two trades: the 20240105 one that got +120, then the newer open one that code 0 opened.
    const std::vector<Trade> &us30 = appData.mTrade.at(QStringLiteral("US30|D1|BUY"));
    ASSERT_EQ(us30.size(), 2U);
    // The datetime packs date and time into one number: 20240105 and 000000 give 20240105000000.
    EXPECT_EQ(us30[0].datetime, 20240105000000);
    EXPECT_EQ(us30[0].result, QStringLiteral("+120"));
    EXPECT_EQ(us30[1].datetime, 20240108000000);
    EXPECT_FALSE(us30[1].result.has_value());
    EXPECT_EQ(appData.mTrade.at(QStringLiteral("EUR-USD|H1|BUY")).back().result, QStringLiteral("-15"));
}

// Walking back from the newest trade: open newer trades are passed over only by a result line.
TEST_F(GenSignalsTest, AResultReachesAnOlderTradeBehindOpenOnes) {
    EXPECT_EQ(addGenSignal(QStringLiteral("GER30|D1|BUY|20240102-000000|N")), 1);
    EXPECT_EQ(addGenSignal(QStringLiteral("GER30|D1|BUY|20240104-000000|N")), 1);
    EXPECT_EQ(addGenSignal(QStringLiteral("GER30|D1|BUY|20240102-000000|-3")), SIGNAL_UPDATED);
    EXPECT_EQ(addGenSignal(QStringLiteral("GER30|D1|BUY|20240104-000000|+8")), SIGNAL_UPDATED);
    // The 20240104 trade already has its result, so the walk back stops there and 20240103 is
    // never reached.
    EXPECT_EQ(addGenSignal(QStringLiteral("GER30|D1|BUY|20240103-000000|+1")), 0)
        << "behind a newer trade that has its result";
    EXPECT_EQ(appData.mGenSigs, QStringList({QStringLiteral("GER30|D1|BUY|20240102-000000|-3"),
                                             QStringLiteral("GER30|D1|BUY|20240104-000000|+8")}));
}

// Found by the signal-lines fuzz program: one datetime written two ways, and older results after a
// newer open trade.
TEST_F(GenSignalsTest, OneTradePerKeyAndDatetimeInDateOrder) {
    // Code 8 maps to VN30F1M|D1|BUY. The times "0", "00" and "000000" are all read as zero, so all
    // three lines name one trade.
    const std::vector<Step> steps{
        {"8|20240108-0|N", 1, "a new trade"},
        {"8|20040108-5|", 1, "an older result behind an open trade"},
        {"8|20240108-00|N", 0, "the open trade's datetime written another way"},
        {"8|20040108-10|", 1, "another older result"},
        {"8|20240108-000000|-", SIGNAL_UPDATED, "the open trade's result"},
        {"8|20240108-0|", SIGNAL_UPDATED, "its result changes again"},
        {"8|20240108-000000|-", SIGNAL_UPDATED, "and back"},
    };
    // The open line's result goes from "-" to empty and back; each change counts as an update.
    for (const Step &step : steps) {
        EXPECT_EQ(addGenSignal(QString::fromLatin1(step.mLine)), step.mResult) << step.mWhy;
    }
    // The newest result stands in the place of the trade's line, whatever result that line held.
    EXPECT_EQ(appData.mGenSigs, QStringList({QStringLiteral("8|20240108-000000|-"), QStringLiteral("8|20040108-5|"),
                                             QStringLiteral("8|20040108-10|")}));
    // Trades stay in datetime order though the older ones arrived after the 2024 trade; "-5" reads
    // as five seconds, 20040108000005.
    const std::vector<Trade> &trades = appData.mTrade.at(QStringLiteral("VN30F1M|D1|BUY"));
    ASSERT_EQ(trades.size(), 3U);
    EXPECT_EQ(trades[0].datetime, 20040108000005);
    EXPECT_EQ(trades[1].datetime, 20040108000010);
    EXPECT_EQ(trades[2].datetime, 20240108000000);
    EXPECT_EQ(trades[2].result, QStringLiteral("-"));
}

// Open GER30 daily lines from 2010-01-01 onward: dailyLine(0) is "GER30|D1|BUY|20100101-000000|N".
QString dailyLine(int day, const char *result = "N") {
    return QStringLiteral("GER30|D1|BUY|%1-000000|%2")
        .arg(QDate(2010, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")), QString::fromLatin1(result));
}

// The list never holds more lines than its stored file may; the oldest trades go with their lines.
TEST_F(GenSignalsTest, TheOldestTradesGoPastTheStoredFilesLimit) {
    // MAX_STORED_SIGNALS + 1 lines, one over the limit, each a new trade.
    for (int day = 0; day <= MAX_STORED_SIGNALS; ++day) {
        ASSERT_EQ(addGenSignal(dailyLine(day)), 1) << day;
    }
    // Going past the limit cuts the list to KEPT_SIGNALS, dropping the oldest lines. If the limit
    // were 100 and 80 were kept, 101 lines would leave days 21 through 100, so firstKept would be
    // 21.
    ASSERT_EQ(appData.mGenSigs.size(), KEPT_SIGNALS);
    const int firstKept = MAX_STORED_SIGNALS + 1 - KEPT_SIGNALS;
    EXPECT_EQ(appData.mGenSigs.first(), dailyLine(firstKept));
    const std::vector<Trade> &trades = appData.mTrade.at(QStringLiteral("GER30|D1|BUY"));
    ASSERT_EQ(trades.size(), static_cast<size_t>(KEPT_SIGNALS));
    // Dividing by 1000000 drops the time of day, leaving the yyyyMMdd date.
    EXPECT_EQ(trades.front().datetime / 1000000,
              QDate(2010, 1, 1).addDays(firstKept).toString(QStringLiteral("yyyyMMdd")).toLongLong());
    // A result still finds its trade's line after the trim.
    EXPECT_EQ(addGenSignal(dailyLine(firstKept + 1, "+2")), SIGNAL_UPDATED);
    // The result replaces its line in place: index 1, right after the firstKept line.
    EXPECT_EQ(appData.mGenSigs[1], dailyLine(firstKept + 1, "+2"));
    EXPECT_EQ(appData.mGenSigs.size(), KEPT_SIGNALS);
}

TEST_F(GenSignalsTest, MalformedLinesAreLoggedAndNeverStored) {
    LogCapture log;
    EXPECT_EQ(addGenSignal(QStringLiteral("a|b|c|d")), 0);
    EXPECT_TRUE(log.contains("invalid sig a|b|c|d"));
    // An unknown code with an empty mTradeKey logs both messages and stores nothing.
    EXPECT_EQ(addGenSignal(QStringLiteral("99|20240105-000000|N")), 0);
    EXPECT_TRUE(log.contains("something is wrong, decoded trade key 99 appData.mTradeKey.length 0"));
    EXPECT_TRUE(log.contains("empty trade key"));
    EXPECT_TRUE(appData.mGenSigs.isEmpty());
}

TEST_F(GenSignalsTest, TheConfigurationsTradeKeysComeBeforeTheBuiltInOnes) {
    // Entries in mTradeKey override the built-in codes: "0" no longer names the built-in key. "16"
    // has no entry and falls back to the built-in table; "18" is in neither, so it gives an empty
    // key.
    appData.mTradeKey[QStringLiteral("0")] = QStringLiteral("DAX|H4|BUY");
    appData.mTradeKey[QStringLiteral("17")] = QStringLiteral("FPT|D1|BUY");
    EXPECT_EQ(getTradeKey(QStringLiteral("0")), QStringLiteral("DAX|H4|BUY"));
    EXPECT_EQ(getTradeKey(QStringLiteral("17")), QStringLiteral("FPT|D1|BUY"));
    EXPECT_EQ(getTradeKey(QStringLiteral("16")), QStringLiteral("BIOTECH|m30|BUY"));
    EXPECT_EQ(getTradeKey(QStringLiteral("18")), QString());
}

// One alert case: the line, whether the form factor is a phone, the two notification options, and
// the expected text, empty for no alert.
struct MessageCase {
    const char *mLine;
    bool mMobile;
    bool mWorldOption;
    bool mVnOption;
    const char *mMessage;
};

TEST_F(GenSignalsTest, AlertTextsFollowTheLineAndTheUsersChoice) {
    // Lists US30 and EUR-USD as world symbols; the code-8 line has a key with pipes instead.
    appData.mFxSymsName = {QStringLiteral("US30"), QStringLiteral("EUR-USD")};
    const std::vector<MessageCase> cases{
        {"US30|D1|BUY|20240105-093000|N", false, true, true, "US30 D1 BUY 20240105"},
        {"US30|m15|BUY|20240105-093000|N", false, true, true, "US30 m15 BUY 20240105-093000"},
        {"1EUR-USD|H1|BUY|20240105-100000|N", false, true, true, "EUR-USD H1 BUY 20240105-100000"},
        {"8|20240105-000000|N", false, true, true, "VN30F1M|D1|BUY 20240105"},
        {"8|20240105-000000|N", true, true, false, ""},
        {"8|20240105-000000|N", true, false, true, "VN30F1M|D1|BUY 20240105"},
        {"US30|D1|BUY|20240105-093000|N", true, false, true, ""},
        {"US30|D1|BUY|20240105-093000|N", false, false, false, "US30 D1 BUY 20240105"},
    };
    for (const MessageCase &c : cases) {
        // In these cases a desktop always gets the text. On a phone the world option gates the
        // US30 line and mVNSignalsNotiOption gates the code-8 line. A D1 line shows only its date,
        // and shorter timeframes show the full datetime.
        setFormFactor(c.mMobile ? FormFactor::Phone : FormFactor::Desktop);
        appData.mSignalsNotiOption = c.mWorldOption;
        appData.mVNSignalsNotiOption = c.mVnOption;
        EXPECT_EQ(sigToMsg(QString::fromLatin1(c.mLine)), QString::fromLatin1(c.mMessage)) << c.mLine;
    }
}

// Start-up replays the stored file, which rebuilds the same trades.
TEST_F(GenSignalsTest, StoredLinesRebuildTheTrades) {
    // The result replaces the open code-0 line, leaving two lines for two trades.
    for (const char *line : {"0|20240105-000000|N", "0|20240105-000000|+5", "SPX500|m30|BUY|20240105-093000|N"}) {
        addGenSignal(QString::fromLatin1(line));
    }
    // The file is read right after this, so storeGenSigs writes it at once, without the delay.
    storeGenSigs();
    const auto trades = appData.mTrade;
    const QStringList lines = appData.mGenSigs;
    appData.mGenSigs.clear();
    appData.mTrade.clear();
    // Replays the stored lines through addGenSignal in their stored order, as start-up does.
    for (const QString &line : readSecurely(GEN_SIGS_FILE)) {
        addGenSignal(line);
    }
    EXPECT_EQ(appData.mGenSigs, lines);
    ASSERT_EQ(appData.mTrade.size(), trades.size());
    for (const auto &[key, list] : trades) {
        ASSERT_EQ(appData.mTrade.at(key).size(), list.size()) << key.toStdString();
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(appData.mTrade.at(key)[i].datetime, list[i].datetime);
            EXPECT_EQ(appData.mTrade.at(key)[i].result, list[i].result);
        }
    }
}

TEST_F(GenSignalsTest, AStoredFileThatDoesNotDecryptReadsAsNoSignals) {
    QFile file(QDir(mDir.path()).filePath(GEN_SIGS_FILE));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes that the store never wrote.
    file.write(QByteArray(48, '\x5a'));
    file.close();
    // A file that does not decrypt gives an empty list rather than any lines.
    EXPECT_TRUE(readSecurely(GEN_SIGS_FILE).isEmpty());
}

// quotedBodyLines cuts the outer quotes and splits at each two-character backslash-n escape. An
// empty quoted text gives one empty line, not an empty list.
TEST(QuotedBody, AQuotedTextSplitsAtItsLineEscapes) {
    const QStringList three{QStringLiteral("0|20240105-000000|N"), QStringLiteral("1|20240105-093000|N"),
                            QStringLiteral("US30|D1|BUY|20240104-000000|+3")};
    EXPECT_EQ(
        quotedBodyLines(QByteArray("\"0|20240105-000000|N\\n1|20240105-093000|N\\nUS30|D1|BUY|20240104-000000|+3\"")),
        three);
    EXPECT_EQ(quotedBodyLines(QByteArray("'a\\nb'")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}))
        << "not JSON: the quotes are cut and the text split as it stands";
    EXPECT_EQ(quotedBodyLines(QByteArray("\"\"")), QStringList{QString()});
}

} // namespace
