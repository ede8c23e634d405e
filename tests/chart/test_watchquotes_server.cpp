// A watchlist of ten symbols against the development server over loopback, each shown in a chart
// window or kept live by the symbol watch without one: the quotes equal the server's latest bars
// and the previous close is the close of the session before. Past the symbol limit a row is not live.

#include "chart/watchlistpage.h"
#include "chart/watchquotes.h"
#include "connectedchartfixture.h"
#include "core/livesymbols.h"
#include "net/symbolwatch.h"
#include "platform/formfactor.h"

#include <gtest/gtest.h>

namespace {

const QStringList TEN{QStringLiteral("ACB"), QStringLiteral("BCM"), QStringLiteral("BID"), QStringLiteral("CTG"),
                      QStringLiteral("DGC"), QStringLiteral("FPT"), QStringLiteral("GAS"), QStringLiteral("GVR"),
                      QStringLiteral("HDB"), QStringLiteral("HPG")};

const QStringList MORE{QStringLiteral("MBB"), QStringLiteral("MSN"), QStringLiteral("MWG"), QStringLiteral("NVL"),
                       QStringLiteral("PDR"), QStringLiteral("PLX"), QStringLiteral("POW"), QStringLiteral("REE"),
                       QStringLiteral("SAB"), QStringLiteral("SSI")};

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

// The quote shown equals what the server holds for the symbol's session.
void expectServersSession(const WatchQuote &shown, quint16 port, const QString &name) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(shown.mLive);
    ASSERT_TRUE(shown.mQuote.has_value());
    const QByteArray token = appData.mToken.toLatin1();
    const std::map<int64_t, Record> server = serverMinutes(port, token, name, 20240105085900);
    const std::map<int64_t, Record> since = serverMinutes(port, token, name, 20240103000000);
    const auto previous = since.lower_bound(202401050000); // the first minute of the day
    ASSERT_FALSE(server.empty());
    // The server's clock stands still and it pushes no live line here: its newest minute is the
    // last price, and the session's minutes give the volume and the high.
    ASSERT_EQ(shown.mQuote->mDateTime / 100, server.rbegin()->first);
    EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mLast), server.rbegin()->second.mClose);
    ASSERT_NE(previous, since.begin());
    EXPECT_FLOAT_EQ(static_cast<float>(shown.mQuote->mPreviousClose.value_or(0)), std::prev(previous)->second.mClose)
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

bool answered(const Symbol *symbol) {
    return symbol != nullptr && symbol->mUpdaterScheduler && symbol->mUpdaterScheduler->isCompleted();
}

} // namespace

// The program's own keeper and finder: the watchlist's names go through the symbol watch.
class WatchLiveServerTest : public ConnectedChartTest {
protected:
    void SetUp() override {
        ConnectedChartTest::SetUp();
        installLiveWatch();
    }

    void TearDown() override {
        mQuotes.reset(); // lets the names go while the app folder still exists
        QCoreApplication::processEvents();
        installLiveKeeper({});
        installLiveSymbolFinder({});
        symbolWatch().setLimit(std::nullopt);
        ConnectedChartTest::TearDown();
    }

    void signIn() {
        appData.mToken = QString::fromLatin1(::signIn(mServer.port()));
        ASSERT_FALSE(appData.mToken.isEmpty());
        QCoro::waitFor(logIn());
        ASSERT_TRUE(QTest::qWaitFor([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }, WAIT_MS));
    }

    // Every followed name answered by the server, through the Symbol that serves it.
    bool allAnswered(const QStringList &names) const {
        return std::all_of(names.begin(), names.end(), [](const QString &name) { return answered(liveSymbol(name)); });
    }

    std::unique_ptr<WatchQuotes> mQuotes = std::make_unique<WatchQuotes>();
};

TEST_F(WatchLiveServerTest, TenSymbolsWithoutAWindowShowTheServersLatestBars) {
    appData.mSymsName = TEN;
    mQuotes->setNames(TEN);
    for (const QString &name : TEN) {
        EXPECT_NE(symbolWatch().symbol(name), nullptr) << name.toStdString();
    }
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return allAnswered(TEN); }, WAIT_MS));
    mQuotes->refresh();
    for (const QString &name : TEN) {
        expectServersSession(mQuotes->quote(name), mServer.port(), name);
    }
}

TEST_F(WatchLiveServerTest, AtTheSymbolLimitTheNextRowIsNotLive) {
    const QStringList names = (TEN + MORE).mid(0, MAXSYMS() + 1);
    ASSERT_EQ(names.size(), MAXSYMS() + 1);
    appData.mSymsName = names;
    // A window's name counts once and is served by the window's Symbol, not by a copy of the watch.
    ChartWindow &window = open(names.front());
    mQuotes->setNames(names);
    EXPECT_EQ(symbolWatch().symbol(names.front()), nullptr);
    EXPECT_EQ(liveSymbol(names.front()), window.symbol());
    EXPECT_EQ(symbolWatch().symbol(names.back()), nullptr) << "past the limit";
    signIn();
    const QStringList within = names.mid(0, MAXSYMS());
    ASSERT_TRUE(QTest::qWaitFor([&] { return allAnswered(within); }, WAIT_MS));
    mQuotes->refresh();
    for (const QString &name : within) {
        EXPECT_TRUE(mQuotes->quote(name).mLive) << name.toStdString();
    }
    const std::vector<Symbol *> symbols = appData.symbols();
    EXPECT_EQ(std::count_if(symbols.begin(), symbols.end(),
                            [&](const Symbol *symbol) { return symbol->mName == names.front(); }),
              1);
    EXPECT_FALSE(mQuotes->quote(names.back()).mLive);
    EXPECT_EQ(watchQuoteText(mQuotes->quote(names.back())).section(u'\n', -1), text(u"msg", u"not_live"));
}

TEST_F(WatchLiveServerTest, TheWatchTakesOverFromAClosingWindowAndGivesWayToAnOpeningOne) {
    const QString name = TEN.front();
    appData.mSymsName = TEN;
    QPointer<ChartWindow> window = &open(name);
    mQuotes->setNames({name});
    signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(window->symbol()); }, WAIT_MS));
    window->closeChart(); // drops the name's live minutes on the server
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered(symbolWatch().symbol(name)); }, WAIT_MS));
    EXPECT_EQ(liveSymbol(name), symbolWatch().symbol(name));
    mQuotes->refresh();
    expectServersSession(mQuotes->quote(name), mServer.port(), name);

    ChartWindow &again = open(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return symbolWatch().symbol(name) == nullptr; }, WAIT_MS));
    EXPECT_EQ(liveSymbol(name), again.symbol());
}

TEST_F(WatchLiveServerTest, AnAlertAndTheWatchlistShareOneSymbolAndOnePlace) {
    const QString name = TEN.front();
    symbolWatch().setLimit(1);
    const std::optional<SymbolWatch::Handle> alert = symbolWatch().keepLive(name, QStringLiteral("price alerts"));
    ASSERT_TRUE(alert.has_value());
    mQuotes->setNames({name, TEN.back()});
    const std::vector<Symbol *> symbols = appData.symbols();
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols.front()->mName, name);
    EXPECT_EQ(symbolWatch().symbol(TEN.back()), nullptr) << "the one place is taken by the shared name";
    EXPECT_FALSE(mQuotes->quote(TEN.back()).mLive);
}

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
        expectServersSession(quotes.quote(name), mServer.port(), name);
    }
}
