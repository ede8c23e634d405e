// "/download" and "/downloadeod": gzip files of the symbol lists and the history, the size and
// freshness rules, the generated token of the end-of-day download, and refused names.

#include "core/protocolsettings.h"
#include "serverharness.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Builds the body that both download endpoints read, a folder in "dir" and a file name in "name".
// An empty "dir" addresses the top folder, where the symbol list and symbol info files are
// requested.
nlohmann::ordered_json downloadBody(const char *dir, const char *name) {
    nlohmann::ordered_json body;
    body["dir"] = dir;
    body["name"] = name;
    return body;
}

// Each test gets its own server process and a fresh sign-in token. Both SetUp steps assert, so a
// failed start or an empty token ends the test before any request is sent.
class ServerDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mServer.start());
        mToken = signIn(mServer.port());
        ASSERT_FALSE(mToken.isEmpty());
    }

    // Posts to "/download" with the fixture's sign-in token. A wrong status is reported without
    // stopping the test, so the body still comes back, and the dumped request body labels the
    // failure.
    QByteArray fetch(const nlohmann::ordered_json &body, int expectStatus = 200) {
        const HttpReply reply = post(mServer.port(), QStringLiteral("/download"), body, mToken);
        EXPECT_EQ(reply.mStatus, expectStatus) << body.dump();
        return reply.mBody;
    }

    ServerProcess mServer;
    QByteArray mToken;
};

TEST_F(ServerDownloads, SymbolListNamesEveryMarketWithWorldSymbolsPrefixed) {
    const QByteArray gz = fetch(downloadBody("", "symlist.gz"));
    // The body must begin with the gzip signature, not merely inflate, because the endpoint serves
    // ".gz" files as they are.
    ASSERT_TRUE(gz.startsWith("\x1f\x8b"));
    const auto text = inflateStream(gz);
    ASSERT_TRUE(text.has_value());
    // The inflated symbol list is a single comma-separated line of names, with no line breaks to
    // strip.
    const QStringList names = QString::fromLatin1(*text).split(QLatin1Char(','));
    for (const char *expected :
         {"VN30F1M", "VN30F2M", "VNIndex", "VN30", "FPT", "E1VFVN30", "1EUR-USD", "1XAU-USD", "1XAG-USD", "1US30",
          "1SPX500", "1NAS100", "1GER30", "1BTC-USD", "1ETH-USD", "1AAPL.us", "1BARC.uk", "1SAP.de"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << expected;
    }
    int stocks = 0, warrants = 0, expired = 0;
    for (const QString &name : names) {
        stocks += name.size() == 3 ? 1 : 0;
        // A name of eight characters that starts with 'C' and ends in four nonzero digits counts
        // as a warrant. Its characters 4 and 5 give the year, and it counts as expired when that
        // year plus one is below 24. For example, "CVNM2209" gives 22 + 1 = 23 < 24 and is
        // expired, while a "…2301" name gives 24 and is not.
        if (name.size() == 8 && name.startsWith(QLatin1Char('C')) && name.right(4).toInt() > 0) {
            ++warrants;
            expired += name.mid(4, 2).toInt() + 1 < 24 ? 1 : 0; // the clock's year is 2024
        }
    }
    // The thresholds only require that the generated market has many three-letter stocks, several
    // warrants and exactly one of them expired.
    EXPECT_GE(stocks, 30);
    EXPECT_GE(warrants, 3);
    EXPECT_EQ(expired, 1);
}

TEST_F(ServerDownloads, SymbolInfoLinesHaveFiveFieldsOnceADescriptionCommaIsJoined) {
    const auto text = inflateStream(fetch(downloadBody("", "syminfo.gz")));
    ASSERT_TRUE(text.has_value());
    const QStringList lines = QString::fromUtf8(*text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 30);
    int withComma = 0;
    for (const QString &line : lines) {
        const int fields = static_cast<int>(line.split(QLatin1Char(',')).size());
        // A line splits into six fields only when its description holds one comma, so five or six
        // fields both pass. The check at the end requires that at least one such line exists.
        ASSERT_TRUE(fields == 5 || fields == 6) << line.toStdString();
        withComma += fields == 6 ? 1 : 0;
    }
    EXPECT_GE(withComma, 1);
}

TEST_F(ServerDownloads, HistoryFilesAreGzipRecordsOfTheWireName) {
    // Covers a stock, a world symbol and a future, in both the minute file and the ".m15" file,
    // each under the name the client sends.
    for (const char *name : {"FPT.gz", "FPT.m15.gz", "1EUR-USD.gz", "1EUR-USD.m15.gz", "VN30F1M.gz"}) {
        const QByteArray gz = fetch(downloadBody("data", name));
        const auto raw = inflateStream(gz);
        ASSERT_TRUE(raw.has_value()) << name;
        // The inflated size must be a whole number of 28-byte records, so no partial record trails
        // the last full one.
        ASSERT_EQ(raw->size() % 28, 0) << name;
        const std::vector<Record> records = decodeRecords(*raw);
        ASSERT_GT(records.size(), 10U) << name;
        // The last served bar lies before the test clock, so downloaded history never includes the
        // running minute.
        EXPECT_LT(records.back().dateTime(), TEST_NOW_DT) << name;
    }
}

TEST_F(ServerDownloads, RefusalsAndConditionalAnswers) {
    // The size of the compressed body is the baseline for the "min_size" cases below.
    const int size = static_cast<int>(fetch(downloadBody("data", "FPT.gz")).size());
    nlohmann::ordered_json notLarger = downloadBody("data", "FPT.gz");
    notLarger["min_size"] = size;
    nlohmann::ordered_json smaller = downloadBody("data", "FPT.gz");
    smaller["min_size"] = size - 1;
    nlohmann::ordered_json freshExpired = downloadBody("data", "CVNM2209.gz");
    freshExpired["fresh"] = 1;

    struct Case {
        nlohmann::ordered_json mBody;
        int mStatus;
    };

    // With "min_size" equal to the file size the answer is 412, and one byte less gives 200, so a
    // body is sent only when it is larger than "min_size". The expired warrant is served plainly
    // but gives 404 with "fresh". Names that climb out of the folder or lack ".gz" give 400, while
    // an unknown file, a ".." folder and an unlisted top-level name give 404.
    const Case cases[] = {
        {notLarger, 412},
        {smaller, 200},
        {downloadBody("data", "CVNM2209.gz"), 200}, // the expired warrant's stale history
        {freshExpired, 404},
        {downloadBody("data", "NOPE.gz"), 404},
        {downloadBody("data", "../manifest.json.gz"), 400},
        {downloadBody("data", "FPT"), 400},
        {downloadBody("..", "symlist.gz"), 404},
        {downloadBody("", "secret.gz"), 404},
    };
    for (const Case &c : cases) {
        fetch(c.mBody, c.mStatus);
    }
}

TEST_F(ServerDownloads, EndOfDayDownloadNeedsAGeneratedTokenThatPassesTheCheck) {
    // A fixed seed makes the generated token the same on every run.
    QRandomGenerator random(42);
    const QString good = generateDownloadToken(random);
    QString swapped = good;
    // Swapping the first two characters breaks the token's check unless they are equal. In that
    // case the first character is set to 'b' if it was 'a' and to 'a' otherwise, so the result
    // always differs from the good token.
    std::swap(swapped[0], swapped[1]);
    if (swapped == good) {
        swapped[0] = swapped[0] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    }

    struct Case {
        QByteArray mToken;
        int mStatus;
    };

    // Only the generated token passes. A reordered token, a token with its last character cut off,
    // no token at all, and the sign-in token are each refused with 401.
    const Case cases[] = {
        {good.toLatin1(), 200},
        {swapped.toLatin1(), 401},
        {good.left(good.size() - 1).toLatin1(), 401},
        {QByteArray(), 401},
        {mToken, 401}, // a sign-in token is not a download token
    };
    for (const Case &c : cases) {
        // Every case requests the same symbol list file, so only the token decides the status.
        const HttpReply reply =
            post(mServer.port(), QStringLiteral("/downloadeod"), downloadBody("", "symlist.gz"), c.mToken);
        EXPECT_EQ(reply.mStatus, c.mStatus) << c.mToken.toStdString();
        if (c.mStatus == 200) {
            // Only a successful answer is checked for a body that inflates.
            EXPECT_TRUE(inflateStream(reply.mBody).has_value());
        }
    }
}

} // namespace
