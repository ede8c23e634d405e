// The quote of a symbol from its one-minute history file and its live bars, as a table: the
// previous close across a weekend and a holiday, a history without an earlier session, a new
// session that has no bars on disk yet, a live bar changing the price, and a long world session.

#include "core/barfile.h"
#include "core/quote.h"
#include "historyfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Bar minute(int64_t ymd, int hhmm, double close, int64_t volume) {
    return {ymd, hhmm * 100LL, close, close + 0.1, close - 0.1, close, volume};
}

struct QuoteCase {
    const char *what;
    std::vector<Bar> history; // the one-minute file; empty: no file
    std::vector<Bar> live;
    std::optional<Quote> expected;
};

Quote quote(double last, std::optional<double> previous, int64_t volume, double high, double low, int64_t at) {
    return {last, previous, volume, high, low, at};
}

// Friday 7 June 2024, then Monday 10 June; the holiday: Friday 26 April, then Thursday 2 May.
const std::vector<QuoteCase> CASES{
    {"a weekend: Monday against Friday's close",
     {minute(20240607, 1400, 9.8, 10), minute(20240607, 1445, 10.0, 20), minute(20240610, 900, 10.2, 30),
      minute(20240610, 901, 10.5, 40)},
     {},
     quote(10.5, 10.0, 70, 10.6, 10.1, 20240610090100)},
    {"a holiday: Thursday against the Friday before it",
     {minute(20240426, 1445, 20.0, 5), minute(20240502, 900, 19.0, 7)},
     {},
     quote(19.0, 20.0, 7, 19.1, 18.9, 20240502090000)},
    {"only one session on disk: no previous close",
     {minute(20240610, 900, 10.2, 30), minute(20240610, 901, 10.5, 40)},
     {},
     quote(10.5, std::nullopt, 70, 10.6, 10.1, 20240610090100)},
    {"a session with no bars on disk begins with its first live bar",
     {minute(20240607, 1445, 10.0, 20)},
     {minute(20240610, 900, 10.4, 3)},
     quote(10.4, 10.0, 3, 10.5, 10.3, 20240610090000)},
    {"a live bar replaces its forming minute and the next one moves the change",
     {minute(20240607, 1445, 10.0, 20), minute(20240610, 900, 10.2, 30)},
     {minute(20240610, 900, 10.3, 35), minute(20240610, 901, 9.5, 1), minute(20240610, 859, 99.0, 1)},
     quote(9.5, 10.0, 36, 10.4, 9.4, 20240610090100)},
    {"no history and no live bar: no quote", {}, {}, std::nullopt},
};

} // namespace

TEST(QuoteTest, TheQuoteComesFromTheFileAndTheLiveBars) {
    for (const QuoteCase &c : CASES) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = QDir(dir.path()).filePath(QStringLiteral("VNM"));
        SessionBars session;
        if (!c.history.empty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(serialize(c.history));
            file.close();
            const std::optional<SessionBars> read = readSessionBars(path);
            ASSERT_TRUE(read.has_value()) << c.what;
            session = *read;
        } else {
            EXPECT_FALSE(readSessionBars(path).has_value()) << c.what;
        }
        session.add(c.live);
        const std::optional<Quote> got = quoteOf(session);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (!got) {
            continue;
        }
        EXPECT_DOUBLE_EQ(got->mLast, c.expected->mLast) << c.what;
        EXPECT_EQ(got->mPreviousClose.has_value(), c.expected->mPreviousClose.has_value()) << c.what;
        EXPECT_DOUBLE_EQ(got->mPreviousClose.value_or(0), c.expected->mPreviousClose.value_or(0)) << c.what;
        EXPECT_EQ(got->mVolume, c.expected->mVolume) << c.what;
        EXPECT_NEAR(got->mHigh, c.expected->mHigh, 1e-5) << c.what; // the file keeps single precision
        EXPECT_NEAR(got->mLow, c.expected->mLow, 1e-5) << c.what;
        EXPECT_EQ(got->mDateTime, c.expected->mDateTime) << c.what;
    }
}

// Change and percent against the previous close; none without one.
TEST(QuoteTest, ChangeAndPercentAgainstThePreviousClose) {
    const Quote up = quote(10.5, 10.0, 1, 10.5, 10.0, 20240610090100);
    EXPECT_DOUBLE_EQ(up.change().value_or(0), 0.5);
    EXPECT_DOUBLE_EQ(up.changePercent().value_or(0), 5.0);
    const Quote first = quote(10.5, std::nullopt, 1, 10.5, 10.0, 20240610090100);
    EXPECT_FALSE(first.change().has_value());
    EXPECT_FALSE(first.changePercent().has_value());
}

// A world session of 1440 minutes reaches past the first block read: the reading grows until it
// finds the close before the newest day; a torn last record is left out.
TEST(QuoteTest, ALongSessionIsReadBackToThePreviousClose) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Bar> bars = minutesOfDays({20240605, 20240606, 20240607}, true);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("EUR-USD"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(serialize(bars) + QByteArray(11, '\0'));
    file.close();
    const std::optional<SessionBars> session = readSessionBars(path);
    ASSERT_TRUE(session.has_value());
    ASSERT_EQ(session->mMinutes.size(), 1440U);
    EXPECT_FLOAT_EQ(static_cast<float>(session->mPreviousClose.value_or(0)), static_cast<float>(bars[2879].mClose));
    EXPECT_EQ(quoteOf(*session)->mDateTime, bars.back().mDateTime);
}
