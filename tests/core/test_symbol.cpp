/*
 * Tests Symbol, the per-window series of market bars, through a fake window registry and
 * replaceable services. SetUp installs an indicator factory that gives each Symbol two
 * CountingIndicators and a history loader that only counts calls; TearDown restores empty services
 * and the shared appData fields. The tests drive addBars, setTF and changeSymbol, then read the
 * Symbol's fields, the window's crosshair and the indicators' counters. A last group checks that
 * BarSeries keeps its column of closes equal to its bars through every kind of edit, including one
 * that throws.
 */
#include "../logcapture.h"
#include "core/aggregation.h"
#include "core/barseries.h"
#include "core/datetime.h"
#include "core/stophandle.h"
#include "core/symbolindicator.h"
#include "core/symbolservices.h"
#include "fakewindows.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Counts what the Symbol asks of its indicators.
class CountingIndicator : public SymbolIndicator {
public:
    explicit CountingIndicator(QString name)
        : mName(std::move(name)) {}

    [[nodiscard]] QString displayName() const override { return mName; }

    void reset() override { ++mResets; }

    void update() override { ++mUpdates; }

    QString mName;
    int mResets = 0;
    int mUpdates = 0;
};

// Counts calls to the history loader installed in SetUp. It is global so the capture-less lambda
// can reach it, and SetUp zeroes it.
int loads = 0;

class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override {
        loads = 0;
        // EURUSD is the only world symbol unless a test changes the list. The tick is fixed at 100
        // so ages in ticks are predictable.
        appData.mFxSymsName = {QStringLiteral("EURUSD")};
        appData.mTick = 100;
        symbolServices() = SymbolServices{};
        // Each Symbol built afterwards gets Trend at index 0 and Moving Average at index 1, which
        // the name lookup and indicator() rely on.
        symbolServices().createIndicators = [](Symbol &) {
            IndicatorList list;
            list.push_back(std::make_unique<CountingIndicator>(QStringLiteral("Trend")));
            list.push_back(std::make_unique<CountingIndicator>(QStringLiteral("Moving Average")));
            return list;
        };
        // The loader loads nothing and reports success, so a setTF result depends only on whether
        // setTF chose to load.
        symbolServices().loadData = [](Symbol &) -> QCoro::Task<bool> {
            ++loads;
            co_return true;
        };
    }

    // appData is one shared object, so the fields tests change are cleared here; changeSymbol is
    // what sets mToSaveSetting.
    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mFxSymsName.clear();
        appData.mToSaveSetting = false;
    }

    // The unchecked downcast holds only because SetUp's factory makes every indicator a
    // CountingIndicator; i must be below the list size.
    static CountingIndicator &indicator(Symbol &symbol, int i) {
        return static_cast<CountingIndicator &>(*symbol.mIndicators[static_cast<size_t>(i)]);
    }

    // n minute bars from 09:00 on, one per minute across the day boundary if needed.
    static std::vector<Bar> minutes(int n, int64_t date = 20210802) {
        std::vector<Bar> bars;
        for (int i = 0; i < n; ++i) {
            // This is minutes since midnight. For example, i = 61 gives 601, which is 10:01, and i
            // = 900 gives 1440, which wraps to 00:00 on date + 1.
            const int64_t minute = 9 * 60 + i;
            bars.push_back(minuteBar((minute / 60 % 24) * 100 + minute % 60, 100, date + minute / (24 * 60)));
        }
        return bars;
    }

    // Windows added through it are what appData.symbols() lists while it lives.
    FakeRegistry mRegistry;
};

TEST_F(SymbolTest, WorldSymbolAndWireName) {
    Symbol fx(QStringLiteral("EURUSD"));
    // mIsFx takes three values here: 1 for a name in the world list, 0 for a local one, and -1
    // while undecided. A world name's normalized form gets a leading 1.
    EXPECT_EQ(fx.mIsFx, 1);
    EXPECT_EQ(fx.normalizedName(), QStringLiteral("1EURUSD"));
    Symbol vn(QStringLiteral("VNM"));
    EXPECT_EQ(vn.normalizedName(), QStringLiteral("VNM"));

    Symbol shortName(QStringLiteral("AB"));
    EXPECT_EQ(shortName.mIsFx, -1) << "names of two characters are settled later";
    // With the list emptied, the undecided name can't be settled, so normalizedName logs an error
    // and returns the plain name.
    appData.mFxSymsName.clear();
    {
        LogCapture log;
        EXPECT_EQ(shortName.normalizedName(), QStringLiteral("AB"));
        EXPECT_TRUE(log.contains("mIsFx error"));
    }
    // isFx settles the flag from the current list, and from then on the normalized name carries
    // the prefix.
    appData.mFxSymsName = {QStringLiteral("AB")};
    EXPECT_TRUE(shortName.isFx()) << "settled once the world list is known";
    EXPECT_EQ(shortName.normalizedName(), QStringLiteral("1AB"));
}

TEST_F(SymbolTest, IndicatorsAreCreatedAndFoundByName) {
    Symbol symbol(QStringLiteral("VNM"));
    ASSERT_EQ(symbol.mIndicators.size(), 2U);
    EXPECT_EQ(symbol.getIndicator(QStringLiteral("Moving Average")), symbol.mIndicators[1].get());
    EXPECT_EQ(symbol.getIndicator(QStringLiteral("MACD")), nullptr);
    // resetAllData passes the reset on to the indicators; the first indicator's counter shows it.
    symbol.resetAllData();
    EXPECT_EQ(indicator(symbol, 0).mResets, 1);
}

TEST_F(SymbolTest, AddBarsFoldsIntoTheWindowTimeframeAndClearsTheCrosshair) {
    // The window is on five minutes, so addBars must fold each minute into mTnBars, and the window
    // draws mTnBars.
    FakeWindow &window = mRegistry.add(QStringLiteral("VNM"), 5);
    Symbol &symbol = *window.mSymbol;
    symbol.mTF = 5;
    symbol.mT1Bars = {minuteBar(900)};
    symbol.mTnBars = {minuteBar(900)};
    window.mTap = QPointF(10, 10);

    EXPECT_FALSE(symbol.addBars(std::vector<Bar>{minuteBar(900, 50)})) << "nothing changed";
    EXPECT_EQ(window.mTap, QPointF(10, 10));

    // The last minute grows in place: the aggregated bar takes the increment.
    ASSERT_TRUE(symbol.addBars(std::vector<Bar>{minuteBar(900, 160, 20210802, 10.75)}));
    EXPECT_EQ(symbol.mTnBars.back().mVol, 160);
    EXPECT_EQ(symbol.mTnBars.back().mClose, 10.75);
    EXPECT_EQ(window.mTap, QPointF(10, 10)) << "no new bar, the crosshair stays";

    // Minute 904 still falls in the 09:00 five-minute bucket, so its 10 adds to 160, giving 170.
    // Minute 905 opens a second bucket with 20, and that new bar clears the crosshair.
    ASSERT_TRUE(symbol.addBars(std::vector<Bar>{minuteBar(904, 10), minuteBar(905, 20)}));
    EXPECT_EQ(window.mTap, QPointF()) << "a new bar clears the crosshair";
    ASSERT_EQ(symbol.mTnBars.size(), 2U);
    EXPECT_EQ(symbol.mTnBars[0].mVol, 170);
    EXPECT_EQ(symbol.mTnBars[1].mVol, 20);
    EXPECT_EQ(&symbol.getDrawBars(), &symbol.mTnBars);
    // Two calls changed data, the 10.75 one and this one; the call that changed nothing didn't
    // update the indicators.
    EXPECT_EQ(indicator(symbol, 0).mUpdates, 2) << "indicators follow every change";
}

TEST_F(SymbolTest, LastVolumeDeltaOnceTheHistoryReplyArrived) {
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = {minuteBar(900, 100)};
    // A pending scheduler stands for an unanswered history request, and while it is pending
    // addBars leaves mLastVolDelta at 0.
    symbol.mUpdaterScheduler = std::make_shared<StopHandle>();
    symbol.addBars(std::vector<Bar>{minuteBar(900, 130)});
    EXPECT_EQ(symbol.mLastVolDelta, 0) << "not before the history reply";
    symbol.mUpdaterScheduler->complete();
    // For a minute that grows, the delta is the volume increase: 175 - 130 = 45.
    symbol.addBars(std::vector<Bar>{minuteBar(900, 175)});
    EXPECT_EQ(symbol.mLastVolDelta, 45);
    // A new minute has no earlier volume, so all of its 12 is the delta.
    symbol.addBars(std::vector<Bar>{minuteBar(901, 12)});
    EXPECT_EQ(symbol.mLastVolDelta, 12);
}

TEST_F(SymbolTest, StaleMarketDepthIsDropped) {
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = {minuteBar(900)};
    symbol.mMarketDepth = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}};
    // Depth age is appData.mTick minus mDepthTick: 90 is ten ticks old and kept, while 89 is
    // eleven and dropped on the next addBars.
    symbol.mDepthTick = appData.mTick - 10;
    symbol.addBars(std::vector<Bar>{minuteBar(901)});
    EXPECT_EQ(symbol.mMarketDepth.size(), 1) << "ten ticks old is still fresh";
    symbol.mDepthTick = appData.mTick - 11;
    symbol.addBars(std::vector<Bar>{minuteBar(902)});
    EXPECT_TRUE(symbol.mMarketDepth.isEmpty());
}

TEST_F(SymbolTest, LiveSeriesAreCutTo600UnlessOlderHistoryWasPagedIn) {
    for (const bool loadedMore : {false, true}) {
        FakeWindow window(QStringLiteral("VNM"), 1);
        Symbol &symbol = *window.mSymbol;
        symbol.mLoadedMore = loadedMore;
        // The 1201 minutes run past midnight. The newest is held back so that adding it is what
        // brings the series to 1201 bars.
        std::vector<Bar> bars = minutes(1201);
        const Bar newest = bars.back();
        bars.pop_back();
        symbol.mT1Bars = bars;
        const int resetsBefore = indicator(symbol, 0).mResets;
        symbol.addBars(std::vector<Bar>{newest});
        if (loadedMore) {
            EXPECT_EQ(symbol.mT1Bars.size(), 1201U);
        } else {
            // Without paged-in history, only the newest 600 minutes remain and the indicators are
            // reset once for the cut series.
            ASSERT_EQ(symbol.mT1Bars.size(), 600U);
            EXPECT_EQ(symbol.mT1Bars.back().mDateTime, newest.mDateTime);
            EXPECT_EQ(indicator(symbol, 0).mResets, resetsBefore + 1) << "the window shows the cut series";
        }
    }
}

TEST_F(SymbolTest, SetTFBackToOneMinuteNeedsNoReload) {
    FakeWindow window(QStringLiteral("VNM"), 1);
    Symbol &symbol = *window.mSymbol;
    // The Symbol starts on 15 minutes, with minute bars already stored and history paged in.
    symbol.mTF = 15;
    symbol.mT1Bars = minutes(3);
    symbol.mLoadedMore = true;
    symbol.mDrawBarIdx = 7;
    window.mTap = QPointF(3, 3);

    // Going to one minute reuses the stored minutes, so nothing loads. It still drops the paged-in
    // flag, jumps to the latest bar and clears the crosshair, yet mTF stays 15, so setTF(15) then
    // loads nothing.
    EXPECT_TRUE(QCoro::waitFor(symbol.setTF(1)));
    EXPECT_EQ(symbol.mTF, 15) << "the higher timeframe is kept";
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(symbol.mLoadedMore);
    EXPECT_EQ(symbol.mDrawBarIdx, SHOW_LATEST);
    EXPECT_EQ(window.mTap, QPointF());

    EXPECT_TRUE(QCoro::waitFor(symbol.setTF(15)));
    EXPECT_EQ(loads, 0) << "same higher timeframe, no reload";

    symbol.mTnBars = minutes(2);
    symbol.mLoadingData = true;
    // A different higher timeframe drops the old aggregated bars and calls the loader once.
    // mLoadingData ends false although it was true before; the fake loader adds no bars, so
    // mTnBars stays empty.
    EXPECT_TRUE(QCoro::waitFor(symbol.setTF(60)));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(symbol.mTF, 60);
    EXPECT_TRUE(symbol.mTnBars.empty());
    EXPECT_FALSE(symbol.mLoadingData);

    // Without a loader, setTF returns false and logs the reason.
    symbolServices().loadData = nullptr;
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(symbol.setTF(240)));
    EXPECT_TRUE(log.contains("no history loader"));
}

TEST_F(SymbolTest, ChangeSymbolTakesOverDepthAndResetsTheRest) {
    // These are statics so the capture-less service lambdas can count; they are zeroed because
    // statics outlive a single run.
    static int symInfoCalls = 0;
    static int settingsWrites = 0;
    symInfoCalls = settingsWrites = 0;
    symbolServices().getSymInfo = [](Symbol &) { ++symInfoCalls; };
    symbolServices().writeSettings = [] { ++settingsWrites; };

    // Another window already shows FPT with depth, which changeSymbol must take over together with
    // its depth tick.
    FakeWindow &other = mRegistry.add(QStringLiteral("FPT"));
    other.mSymbol->mMarketDepth = {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}};
    other.mSymbol->mDepthTick = 42;
    FakeWindow &window = mRegistry.add(QStringLiteral("VNM"));
    Symbol &symbol = *window.mSymbol;
    // Every per-symbol field is filled so the checks after the switch can show each one reset.
    symbol.mT1Bars = minutes(5);
    symbol.mInfo1 = QStringLiteral("Vinamilk");
    symbol.mBuyListDays = {20210802};
    symbol.mLive = symbol.mToSave = symbol.mLoadedMore = true;
    symbol.mLastVolDelta = 9;
    symbol.mSigToShow = SigInfo{20210802090000, 2, QStringLiteral("m5"), false};

    symbol.changeSymbol(QStringLiteral("FPT"));
    EXPECT_EQ(symbol.mName, QStringLiteral("FPT"));
    EXPECT_TRUE(symbol.mT1Bars.empty());
    EXPECT_TRUE(symbol.mInfo1.isEmpty());
    EXPECT_TRUE(symbol.mBuyListDays.empty());
    EXPECT_FALSE(symbol.mLive || symbol.mToSave || symbol.mLoadedMore);
    EXPECT_EQ(symbol.mLastVolDelta, 0);
    EXPECT_FALSE(symbol.mSigToShow.has_value());
    // FPT isn't in the world list, so the flag is settled to 0 at once instead of left undecided.
    EXPECT_EQ(symbol.mIsFx, 0);
    EXPECT_EQ(symbol.mMarketDepth, other.mSymbol->mMarketDepth);
    EXPECT_EQ(symbol.mDepthTick, 42);
    EXPECT_EQ(symInfoCalls, 1);
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_TRUE(appData.mToSaveSetting);

    // No window shows EURUSD, so there is no depth to take over, and getSymInfo is skipped for
    // world names.
    symbol.changeSymbol(QStringLiteral("EURUSD"));
    EXPECT_EQ(symbol.mIsFx, 1);
    EXPECT_TRUE(symbol.mMarketDepth.isEmpty()) << "no other window shows it";
    EXPECT_EQ(symInfoCalls, 1) << "world symbols have no symbol info to fetch";
}

TEST(AppDataState, RegistryDrivenGettersAndAccountReset) {
    EXPECT_EQ(&AppData::instance(), &appData);
    EXPECT_TRUE(appData.symbols().empty());
    EXPECT_EQ(appData.getLastUserActionTick(), 0);
    {
        FakeRegistry registry;
        // These are two windows of one name; the latest user action is the larger tick, 7.
        registry.add(QStringLiteral("VNM")).mUserTick = 7;
        registry.add(QStringLiteral("VNM")).mUserTick = 3;
        const std::vector<Symbol *> symbols = appData.symbols();
        ASSERT_EQ(symbols.size(), 2U);
        EXPECT_NE(symbols[0], symbols[1]) << "two windows, two Symbol objects of one name";
        EXPECT_EQ(symbols[0]->mName, symbols[1]->mName);
        EXPECT_EQ(appData.getLastUserActionTick(), 7);
    }
    appData.mToken = QStringLiteral("t");
    appData.mUserId = QStringLiteral("42");
    appData.mEmail = QStringLiteral("a@b.c");
    appData.mPsw = QStringLiteral("secret");
    // resetAcc clears only email and password, while the token and user id survive it.
    appData.resetAcc();
    EXPECT_TRUE(appData.mEmail.isEmpty() && appData.mPsw.isEmpty());
    EXPECT_EQ(appData.mToken, QStringLiteral("t"));
    EXPECT_EQ(appData.mUserId, QStringLiteral("42"));
    appData.mToken.clear();
    appData.mUserId.clear();
    EXPECT_FALSE(appData.isConnected());
}

TEST(AppDataState, BarColoursKeepTheirLuminance) {
    EXPECT_DOUBLE_EQ(appData.mUpBarLuminance, 1.0);
    EXPECT_DOUBLE_EQ(appData.mDownBarLuminance, 0.0);
    // Each bar colour setter also stores the colour's relative luminance, and pure red gives red's
    // coefficient, 0.2126.
    appData.setUpBarColor(qRgb(0, 128, 0));
    EXPECT_NEAR(appData.mUpBarLuminance, 0.1544, 1e-4); // 0.7152 * ((128/255 + 0.055) / 1.055)^2.4
    appData.setDownBarColor(qRgb(255, 0, 0));
    EXPECT_NEAR(appData.mDownBarLuminance, 0.2126, 1e-9);
    // White and black put back the luminances 1.0 and 0.0 that the start of this test expects of
    // the shared appData.
    appData.setUpBarColor(qRgb(255, 255, 255));
    appData.setDownBarColor(qRgb(0, 0, 0));
    EXPECT_NEAR(appData.mUpBarLuminance, 1.0, 1e-12);
}

} // namespace

namespace {

// The minute i after 09:00 of 2021-08-02, with a close of its own so a stale slot shows.
Bar closingMinute(int i, int64_t volume = 100) {
    // The timing is the same as minutes(). The close 10.00 + 0.01 * (i % 97) differs between
    // neighbouring minutes, so a stale slot shows; for example, i = 3 closes at 10.03.
    const int64_t minute = 9 * 60 + i;
    return minuteBar((minute / 60 % 24) * 100 + minute % 60, volume, 20210802 + minute / (24 * 60),
                     10.0 + 0.01 * (i % 97));
}

// These are minutes from inclusive to exclusive, and the vector is empty when to <= from.
std::vector<Bar> closingMinutes(int from, int to) {
    std::vector<Bar> bars;
    for (int i = from; i < to; ++i) {
        bars.push_back(closingMinute(i));
    }
    return bars;
}

// closes() is a column kept beside the bars, with one entry per bar equal to that bar's mClose. An
// ASSERT here ends only this helper.
void expectCloseColumn(const BarSeries &series, const std::string &step) {
    ASSERT_EQ(series.closes().size(), series.size()) << step;
    for (size_t i = 0; i < series.size(); ++i) {
        ASSERT_EQ(series.closes()[i], series[i].mClose) << step << ", bar " << i;
    }
}

} // namespace

TEST_F(SymbolTest, CloseColumnFollowsEveryChangeOfTheBars) {
    FakeWindow &window = mRegistry.add(QStringLiteral("VNM"), 5);
    Symbol &symbol = *window.mSymbol;
    // Minutes 0 to 9 fold into two five-minute bars, 09:00 (minutes 0 to 4) and 09:05 (minutes 5
    // to 9), built through editTail so the column is kept.
    symbol.mTF = 5;
    symbol.mT1Bars = closingMinutes(0, 10);
    symbol.mTnBars = std::vector<Bar>{closingMinute(0)};
    symbol.mTnBars.editTail([](std::vector<Bar> &list) {
        for (const Bar &bar : closingMinutes(1, 10)) {
            addBar2TnBarList(bar, 5, list, false);
        }
    });
    // live rewrites minute 9 with more volume and an off-pattern close, and gap must be inserted
    // between stored minutes.
    Bar live = closingMinute(9, 150);
    live.mClose = 10.9;
    Bar gap = closingMinute(4);
    gap.mDateTime += 30; // a minute between stored ones
    gap.mClose = 12.0;

    struct Step {
        const char *name;
        std::vector<Bar> bars;
    };

    // Each step takes a different path through addBars (in-place change, append, insertion and
    // cut), and both series are checked after each one.
    const std::vector<Step> steps = {
        {"the live bar changes in place", {live}},
        {"new minutes", closingMinutes(10, 14)},
        {"a bar inserted in the middle", {gap}},
        {"a flood cut back to the kept bars", closingMinutes(14, 1300)},
    };
    for (const Step &step : steps) {
        ASSERT_TRUE(symbol.addBars(step.bars, false)) << step.name;
        expectCloseColumn(symbol.mT1Bars, std::string("minutes: ") + step.name);
        expectCloseColumn(symbol.mTnBars, std::string("five minutes: ") + step.name);
    }
    // Minutes up to 1299 exceed the kept count, so only the newest TRUNCATED_BARS remain, ending
    // at minute 1299.
    EXPECT_EQ(symbol.mT1Bars.size(), TRUNCATED_BARS) << "the flood was cut";
    EXPECT_EQ(symbol.mT1Bars.back().mClose, closingMinute(1299).mClose);
}

// The edit changes a close, appends and then throws; the exception propagates, and whatever the
// bars are afterwards, the column must match them.
TEST(BarSeriesTest, AFailedEditLeavesTheColumnEqualToTheBars) {
    BarSeries series(closingMinutes(0, 5));
    EXPECT_THROW(series.editReporting([](std::vector<Bar> &list) -> int {
        list.front().mClose = 99.0;
        list.push_back(closingMinute(5));
        throw std::runtime_error("halfway");
    }),
                 std::runtime_error);
    expectCloseColumn(series, "after the throw");
    // Resizing to three bars leaves minutes 0 to 2, and keepLast(2) drops minute 0, so the first
    // close is minute 1's.
    series.editFrom(2, [](std::vector<Bar> &list) { list.resize(3); });
    series.keepLast(2);
    expectCloseColumn(series, "cut at both ends");
    EXPECT_EQ(series.closes()[0], closingMinute(1).mClose);
}
