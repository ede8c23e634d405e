// The watchlist's quotes: read from the history file, followed through a window's live bars on
// the coalescing tick (one change however many bars came in between), and not live while no
// window keeps the symbol or the connection is down.

#include "chart/watchlistpage.h"
#include "chart/watchquotes.h"
#include "chartwindowfixture.h"
#include "core/livesymbols.h"
#include "livechannel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using WatchQuotesTest = ChartWindowTest;

TEST_F(WatchQuotesTest, AWindowsLiveBarsMoveTheQuoteOnceATick) {
    LiveChannel live;
    ChartWindow &window = open(WORLD);
    WatchQuotes quotes;
    QSignalSpy changed(&quotes, &WatchQuotes::changed);
    quotes.setNames({WORLD, WORLD2});
    const WatchQuote stored = quotes.quote(WORLD2);
    ASSERT_TRUE(stored.mQuote.has_value());
    EXPECT_FALSE(stored.mLive) << "no window keeps " << WORLD2.toStdString();
    ASSERT_TRUE(quotes.quote(WORLD).mLive);

    Symbol &symbol = *window.symbol();
    const Bar last = symbol.mT1Bars.back();
    Bar forming = last;
    forming.mVol = last.mVol + 7;
    Bar later = forming; // the same minute a moment later
    later.mClose = last.mClose * 1.01;
    later.mHigh = std::max(later.mHigh, later.mClose);
    later.mVol = last.mVol + 9;
    symbol.addBars(std::vector<Bar>{forming}, false);
    symbol.addBars(std::vector<Bar>{later}, false);
    ASSERT_TRUE(changed.wait(WatchQuotes::TICK_MS * 8));
    EXPECT_EQ(changed.count(), 1) << "two bars in one tick are one change";
    EXPECT_EQ(changed.takeFirst().at(0).toString(), WORLD);
    const std::optional<Quote> moved = quotes.quote(WORLD).mQuote;
    ASSERT_TRUE(moved.has_value());
    EXPECT_DOUBLE_EQ(moved->mLast, later.mClose);
    EXPECT_DOUBLE_EQ(moved->change().value_or(0), later.mClose - stored.mQuote->mPreviousClose.value_or(0));
    EXPECT_EQ(moved->mVolume, stored.mQuote->mVolume + 9) << "the forming minute is replaced, not added";

    live.drop();
    quotes.refresh();
    EXPECT_FALSE(quotes.quote(WORLD).mLive) << "offline, no price is current";
    EXPECT_EQ(changed.count(), 1) << "the live state moved";
}

// A finder installed by a service that keeps symbols live without a window is asked instead.
TEST_F(WatchQuotesTest, AnInstalledFinderKeepsASymbolLiveWithoutAWindow) {
    LiveChannel live;
    ChartWindow &window = open(WORLD);
    const Symbol *kept = window.symbol();
    installLiveSymbolFinder([kept](const QString &name) { return name == WORLD2 ? kept : nullptr; });
    WatchQuotes quotes;
    quotes.setNames({WORLD, WORLD2});
    EXPECT_TRUE(quotes.quote(WORLD2).mLive);
    EXPECT_FALSE(quotes.quote(WORLD).mLive);
    installLiveSymbolFinder({});
    quotes.refresh();
    EXPECT_TRUE(quotes.quote(WORLD).mLive);
    EXPECT_FALSE(quotes.quote(WORLD2).mLive);
}

namespace {

// A stand-in for the service that keeps windowless symbols live, with a limit of two symbols.
class TwoSymbolService {
public:
    TwoSymbolService() {
        installLiveKeeper([this](const QString &name) -> std::shared_ptr<void> {
            if (mKept.size() >= 2) {
                return nullptr; // over the limit
            }
            auto symbol = std::make_shared<Symbol>(name);
            symbol->mT1Bars = {Bar(20240104, 144500, 10, 10, 10, 10, 1), Bar(20240105, 90000, 11, 11, 11, 11, 2)};
            mKept[name] = symbol;
            return std::shared_ptr<void>(symbol.get(), [this, name](void *) { mKept.erase(name); });
        });
        installLiveSymbolFinder([this](const QString &name) -> const Symbol * {
            const auto kept = mKept.find(name);
            return kept == mKept.end() ? nullptr : kept->second.get();
        });
    }

    ~TwoSymbolService() {
        installLiveKeeper({});
        installLiveSymbolFinder({});
    }

    TwoSymbolService(const TwoSymbolService &) = delete;
    TwoSymbolService &operator=(const TwoSymbolService &) = delete;

    std::map<QString, std::shared_ptr<Symbol>> mKept;
};

} // namespace

// The first two names are kept live by the service; the third is over its limit and its row says
// "not live" rather than a price; names the list drops are given back.
TEST_F(WatchQuotesTest, ARowPastTheServersLimitSaysNotLive) {
    LiveChannel live;
    TwoSymbolService service;
    WatchQuotes quotes;
    const QStringList names{QStringLiteral("ACB"), QStringLiteral("BID"), QStringLiteral("CTG")};
    quotes.setNames(names);
    EXPECT_TRUE(quotes.quote(names[0]).mLive);
    EXPECT_TRUE(quotes.quote(names[1]).mLive);
    EXPECT_DOUBLE_EQ(quotes.quote(names[1]).mQuote.value_or(Quote{}).mLast, 11.0);
    EXPECT_DOUBLE_EQ(quotes.quote(names[1]).mQuote.value_or(Quote{}).change().value_or(0), 1.0);
    const WatchQuote past = quotes.quote(names[2]);
    EXPECT_FALSE(past.mLive);
    EXPECT_EQ(watchQuoteText(past), text(u"msg", u"not_live"));
    quotes.setNames({names[0]});
    EXPECT_EQ(service.mKept.size(), 1U) << "the dropped name is given back";
    WatchQuotes browser(LiveHold::Observe);
    browser.setNames(names);
    EXPECT_EQ(service.mKept.size(), 1U) << "an observer asks the service for nothing";
    EXPECT_TRUE(browser.quote(names[0]).mLive) << "but sees what it keeps";
    EXPECT_FALSE(browser.quote(names[1]).mLive);
}
