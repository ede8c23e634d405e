// A watchlist of ten symbols against the development server over loopback: each shown in a chart
// window (the symbols a window keeps live), the quotes equal the server's latest bars and the
// previous close is the close of the session before.

#include "chart/watchquotes.h"
#include "connectedchartfixture.h"

#include <gtest/gtest.h>

namespace {

const QStringList TEN{QStringLiteral("ACB"), QStringLiteral("BCM"), QStringLiteral("BID"), QStringLiteral("CTG"),
                      QStringLiteral("DGC"), QStringLiteral("FPT"), QStringLiteral("GAS"), QStringLiteral("GVR"),
                      QStringLiteral("HDB"), QStringLiteral("HPG")};

// The server's records of the symbol's session (from before its open), by minute.
std::map<int64_t, Record> serverMinutes(quint16 port, const QByteArray &token, const QString &name, int64_t after) {
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    body["date"] = after / 1000000;
    body["time"] = after % 1000000;
    const HttpReply reply = post(port, QStringLiteral("/update"), body, token);
    std::map<int64_t, Record> minutes;
    if (const std::optional<QByteArray> raw = inflateStream(reply.mBody)) {
        for (const Record &record : decodeRecords(*raw)) {
            minutes[record.dateTime() / 100] = record;
        }
    }
    return minutes;
}

} // namespace

using WatchQuotesServerTest = ConnectedChartTest;

TEST_F(WatchQuotesServerTest, TenSymbolsShowTheServersLatestBars) {
    appData.mSymsName = TEN;
    std::vector<ChartWindow *> windows;
    for (const QString &name : TEN) {
        windows.push_back(&open(name));
    }
    connect(*windows.front());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(windows.begin(), windows.end(), [](ChartWindow *window) {
                const auto &update = window->symbol()->mUpdaterScheduler;
                return update && update->isCompleted();
            });
        },
        WAIT_MS));
    WatchQuotes quotes;
    quotes.setNames(TEN);
    quotes.refresh();
    for (const QString &name : TEN) {
        SCOPED_TRACE(name.toStdString());
        const WatchQuote shown = quotes.quote(name);
        ASSERT_TRUE(shown.mLive);
        ASSERT_TRUE(shown.mQuote.has_value());
        const QByteArray token = appData.mToken.toLatin1();
        const std::map<int64_t, Record> server = serverMinutes(mServer.port(), token, name, 20240105085900);
        const std::map<int64_t, Record> since = serverMinutes(mServer.port(), token, name, 20240103000000);
        const auto previous = since.lower_bound(202401050000); // the first minute of the day
        ASSERT_FALSE(server.empty());
        // The server's clock stands still and it pushes no live line here: its newest minute is the
        // last price, and the session's minutes give the volume and the high.
        ASSERT_EQ(shown.mQuote->mDateTime / 100, server.rbegin()->first);
        EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mLast), server.rbegin()->second.mClose);
        ASSERT_NE(previous, since.begin());
        EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mPreviousClose.value_or(0)),
                        std::prev(previous)->second.mClose)
            << "the close of the day before";
        uint64_t volume = 0;
        float high = 0;
        float low = std::numeric_limits<float>::max();
        for (const auto &[at, record] : server) {
            volume += record.mVolume;
            high = std::max(high, record.mHigh);
            low = std::min(low, record.mLow);
        }
        EXPECT_EQ(static_cast<uint64_t>(shown.mQuote->mVolume), volume);
        EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mHigh), high);
        EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mLow), low);
    }
}
