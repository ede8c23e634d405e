// Bar replay: a window's view of the past equals the series cut at that time and computed from
// scratch, at the start and after steps; windows stay on one clock; the live symbol, its files and
// the alerts' flag keep what they must.

#include "../core/historyfiles.h"
#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/patterns.h"
#include "chart/chartsession.h"
#include "chart/replaybar.h"
#include "chart/replayclock.h"
#include "chart/replayview.h"
#include "chart/viewport.h"
#include "chartwindowfixture.h"
#include "core/aggregation.h"
#include "core/datetime.h"
#include "core/replaystate.h"
#include "core/savecoalescer.h"

#include <QCoro/QCoroTask>
#include <QDateTimeEdit>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <set>

namespace {

// Six Vietnamese trading days of minutes from a seeded walk, with bodies and shadows of every
// kind, so that the candlestick patterns find marks.
std::vector<Bar> walkMinutes() {
    std::vector<Bar> bars;
    uint64_t seed = 12345;
    const auto next = [&seed] {
        // One step of a 64-bit linear congruential generator; the top 53 bits of the new state
        // divided by 2^53 give a value in [0, 1), so the same seed always yields the same walk and
        // every run compares the same bars.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    double price = 50.0;
    for (const int64_t ymd : {20240108, 20240109, 20240110, 20240111, 20240112, 20240115}) {
        // Minutes 540 to 885 run from 9:00 to 14:45 inclusive; the loop counts minutes so that
        // hours roll over without special cases.
        for (int minute = 9 * 60; minute <= 14 * 60 + 45; ++minute) {
            // Turns a minute count into HHMM, e.g. minute 615 gives 10*100 + 15 = 1015.
            const int hhmm = (minute / 60) * 100 + minute % 60;
            // Skips the lunch break from 11:31 to 12:59, keeping 11:30 and 13:00, so a day holds
            // 151 morning and 106 afternoon minutes (257) and the folded timeframes meet a gap
            // inside the day.
            if (hhmm > 1130 && hhmm < 1300) {
                continue;
            }
            const double open = price;
            // The close moves at most 0.2% either way from the open, and high and low then reach
            // at most 0.2% past the body, so every bar keeps low <= open, close <= high.
            const double close = open * (1.0 + 0.004 * (next() - 0.5));
            const double high = std::max(open, close) * (1.0 + 0.002 * next());
            const double low = std::min(open, close) * (1.0 - 0.002 * next());
            // hhmm * 100 appends zero seconds, giving HHMMSS; volume is 100 to 999.
            bars.emplace_back(ymd, hhmm * 100, open, high, low, close, 100 + static_cast<int64_t>(next() * 900));
            // The next minute opens at this close, so the walk has no gaps between bars.
            price = close;
        }
    }
    return bars;
}

// A symbol computed from scratch: the minutes up to `until` folded into tf, its indicators over them.
std::unique_ptr<Symbol> computedFromScratch(const std::vector<Bar> &minutes, int tf, int64_t until) {
    auto symbol = std::make_unique<Symbol>(QStringLiteral("VNM"));
    symbol->mTF = tf;
    for (const Bar &minute : minutes) {
        // Only minutes at or before the cut enter, so a cut inside a higher-timeframe bar leaves
        // that bar forming from the minutes so far.
        if (minute.mDateTime <= until) {
            symbol->mT1Bars.push_back(minute);
            // For tf 1 nothing is folded; for any other timeframe each kept minute is added to the
            // tail of mTnBars in time order.
            if (tf != 1) {
                symbol->mTnBars.editTail([&](std::vector<Bar> &list) { addBar2TnBarList(minute, tf, list, false); });
            }
        }
    }
    // Indicators are reset before they are updated so they are computed over the cut bars alone,
    // with no values left from an earlier state.
    symbol->resetIndicators();
    symbol->updateIndicators();
    return symbol;
}

// The pattern marks are compared first: finding them computes the trend line the rules ask for,
// which is then compared with the other series. marks counts the marks compared.
void expectSameChart(Symbol &replayed, Symbol &reference, const std::string &where, int &marks) {
    const std::vector<Bar> &shown = replayed.getDrawBars();
    const std::vector<Bar> &expected = reference.getDrawBars();
    // ASSERT returns from this function at once, so the loops below never index past the shorter
    // series.
    ASSERT_EQ(shown.size(), expected.size()) << where;
    PatternMask all;
    // Every pattern bit is set, so all rules are checked at each bar.
    all.set();
    for (int k = 0; k < static_cast<int>(shown.size()); ++k) {
        const std::vector<Pattern> mine = getPatterns(replayed, k, shown, all);
        const std::vector<Pattern> theirs = getPatterns(reference, k, expected, all);
        // Counts and short names must match in order; a pattern missing on one side fails here
        // before any series is read.
        ASSERT_EQ(mine.size(), theirs.size()) << where << " patterns at " << k;
        for (size_t p = 0; p < mine.size(); ++p) {
            ASSERT_EQ(mine[p].mShortName, theirs[p].mShortName) << where << " patterns at " << k;
        }
        marks += static_cast<int>(mine.size());
    }

    // Bars are compared exactly, not within a tolerance, because both sides fold the same minutes
    // by the same function.
    for (size_t k = 0; k < shown.size(); ++k) {
        ASSERT_EQ(shown[k].mDateTime, expected[k].mDateTime) << where << " bar " << k;
        ASSERT_EQ(shown[k].mOpen, expected[k].mOpen) << where << " bar " << k;
        ASSERT_EQ(shown[k].mHigh, expected[k].mHigh) << where << " bar " << k;
        ASSERT_EQ(shown[k].mLow, expected[k].mLow) << where << " bar " << k;
        ASSERT_EQ(shown[k].mClose, expected[k].mClose) << where << " bar " << k;
        ASSERT_EQ(shown[k].mVol, expected[k].mVol) << where << " bar " << k;
    }
    int compared = 0;
    // The two indicator lists are paired by index; both come from resetIndicators over the same
    // timeframe.
    for (size_t i = 0; i < replayed.mIndicators.size(); ++i) {
        // A slot that is not an Indicator fails the assertion rather than being skipped.
        const auto *mine = dynamic_cast<const Indicator *>(replayed.mIndicators[i].get());
        const auto *theirs = dynamic_cast<const Indicator *>(reference.mIndicators[i].get());
        ASSERT_TRUE(mine != nullptr && theirs != nullptr);
        const auto mySeries = mine->namedSeries();
        const auto theirSeries = theirs->namedSeries();
        ASSERT_EQ(mySeries.size(), theirSeries.size()) << where << " " << mine->mName.toStdString();
        for (size_t s = 0; s < mySeries.size(); ++s) {
            const Series &a = *mySeries[s].second;
            const Series &b = *theirSeries[s].second;
            ASSERT_EQ(a.size(), b.size()) << where << " " << mySeries[s].first.toStdString();
            for (size_t k = 0; k < a.size(); ++k) {
                // A NaN in the reference (e.g. a slot before an average has enough bars) must be
                // NaN in the replay too, since NaN never compares equal.
                if (std::isnan(b[k])) {
                    ASSERT_TRUE(std::isnan(a[k])) << where << " " << mySeries[s].first.toStdString() << " " << k;
                } else {
                    // The tolerance is relative with a floor of 1: for b = 50 it is 5e-8, for b =
                    // 0.3 it is 1e-9.
                    ASSERT_NEAR(a[k], b[k], 1e-9 * std::max(1.0, std::abs(b[k])))
                        << where << " " << mySeries[s].first.toStdString() << " slot " << k;
                }
                ++compared;
            }
        }
    }
    // Guards against a pass with nothing compared, e.g. when no indicator exists.
    EXPECT_GT(compared, 0) << where;
}

class ReplayCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory is installed before any symbol resets its indicators.
        installIndicatorFactory();
        appData.mAppDocDir = mDir.path(); // holds no history file: every minute is in memory
    }

    void TearDown() override {
        // Restores default services so hooks set by one test do not reach the next.
        symbolServices() = SymbolServices{};
        appData.mAppDocDir.clear();
    }

    // The live symbol as a loaded window holds it: every minute, the bars of tf, indicators.
    std::unique_ptr<Symbol> live(int tf) const {
        // The largest int64 as the cut keeps every minute.
        auto symbol = computedFromScratch(mMinutes, tf, std::numeric_limits<int64_t>::max());
        return symbol;
    }

    QTemporaryDir mDir;
    // Built once per test object from the fixed seed, so live and reference symbols share exactly
    // the same minutes.
    const std::vector<Bar> mMinutes = walkMinutes();
};

TEST_F(ReplayCutTest, AtItsStartAndAfterStepsTheViewIsTheSeriesCutThenAndComputedFromScratch) {
    struct Case {
        int tf;
        int barsBack; // the start: the end of the bar this many before the newest
        int steps;
    };

    // steps stays below barsBack in each case, so the largest index read, startBar + 1 + steps =
    // size - barsBack + steps, stays inside bars.
    const Case cases[] = {{1, 300, 7}, {5, 120, 9}, {15, 40, 5}, {60, 12, 4}, {1440, 3, 2}};
    int marks = 0;
    for (const Case &c : cases) {
        const std::unique_ptr<Symbol> symbol = live(c.tf);
        const std::vector<Bar> &bars = symbol->getDrawBars();
        const size_t startBar = bars.size() - 1 - static_cast<size_t>(c.barsBack);
        // The minute before the next bar opens is the last minute of the start bar; for tf 5 with
        // the next bar at 10:05 the cut is 10:04, so the start bar is whole and the next bar
        // absent.
        const int64_t at = addMinutes(bars[startBar + 1].mDateTime, -1);
        const std::string where = "tf " + std::to_string(c.tf);
        ChartWindowSetting setting;
        std::unique_ptr<ReplayView> view = ReplayView::cut(*symbol, c.tf, setting, at, nullptr);
        ASSERT_NE(view, nullptr) << where;
        // The view ends on the start bar itself, not on a partial next one.
        EXPECT_EQ(view->symbol().getDrawBars().back().mDateTime, bars[startBar].mDateTime) << where;
        expectSameChart(view->symbol(), *computedFromScratch(mMinutes, c.tf, at), where + " at the start", marks);
        for (int n = 1; n <= c.steps; ++n) {
            // Each step asks for the end of the next bar and advances the view to exactly that
            // time.
            const std::optional<int64_t> end = view->nextBarEnd();
            ASSERT_TRUE(end.has_value()) << where;
            ASSERT_TRUE(view->advanceTo(*end)) << where;
            const int64_t cutLater = addMinutes(bars[startBar + 1 + static_cast<size_t>(n)].mDateTime, -1);
            // The view may stop before cutLater when the minute before the following bar falls in
            // a gap such as lunch or overnight; no minute exists there, so the reference cut at
            // cutLater holds the same minutes.
            EXPECT_LE(view->shownUntil(), cutLater) << where;
            // Each step adds exactly one bar.
            ASSERT_EQ(view->symbol().getDrawBars().size(), startBar + 1 + static_cast<size_t>(n)) << where;
            expectSameChart(view->symbol(), *computedFromScratch(mMinutes, c.tf, cutLater),
                            where + " after " + std::to_string(n) + " steps", marks);
        }
        // Cutting and stepping work on the view's own symbol; the live one keeps all its bars.
        EXPECT_EQ(symbol->getDrawBars().size(), bars.size()) << "the live symbol is untouched";
    }
    // Without enough marks the pattern comparison above would prove little.
    EXPECT_GT(marks, 100) << "the series has pattern marks to compare";
}

TEST_F(ReplayCutTest, AStartInTheMiddleOfABarShowsItFormingAndAStepCompletesIt) {
    const std::unique_ptr<Symbol> symbol = live(60);
    const int64_t at = 20240111102000; // 10:20, twenty minutes into the 10:00 bar
    std::unique_ptr<ReplayView> view = ReplayView::cut(*symbol, 60, ChartWindowSetting{}, at, nullptr);
    ASSERT_NE(view, nullptr);
    int marks = 0;
    // The forming 10:00 bar holds the 21 minutes from 10:00 to 10:20.
    expectSameChart(view->symbol(), *computedFromScratch(mMinutes, 60, at), "forming", marks);
    ASSERT_TRUE(view->advanceTo(*view->nextBarEnd()));
    // One step completes the hour: the reference is cut at 10:59, the bar's last minute.
    expectSameChart(view->symbol(), *computedFromScratch(mMinutes, 60, 20240111105900), "completed", marks);
    // A cut before the first minute of data yields no view.
    EXPECT_EQ(ReplayView::cut(*symbol, 60, ChartWindowSetting{}, 20240105100000, nullptr), nullptr)
        << "no bar before the first day";
}

// Windows on the development of a world symbol's files, loaded by the real loader.
class ReplayWindowTest : public ChartWindowTest {
protected:
    void TearDown() override {
        // Stops any replay a test left running so no window of the next test joins it.
        replayClock().stop();
        // Restores the save interval that one test sets to zero.
        historySaveInterval() = HISTORY_SAVE_INTERVAL;
        ChartWindowTest::TearDown();
    }
};

TEST_F(ReplayWindowTest, AnM5AndAnH1WindowStayOnOneClockEachInItsTimeframe) {
    ChartWindow &hourly = open(WORLD, QStringLiteral("H1"));
    ChartWindow &fives = open(WORLD, QStringLiteral("m5"));
    const std::vector<Bar> &m5 = fives.symbol()->getDrawBars();
    // The minute before m5 bar size-200 opens, so the first shown m5 bar is size-201.
    const int64_t at = addMinutes(m5[m5.size() - 200].mDateTime, -1);
    ASSERT_TRUE(startReplay(fives, at));
    // Starting the replay in one window also puts the other open window into replay.
    ASSERT_NE(hourly.replay(), nullptr);
    EXPECT_TRUE(replayActive()) << "what the alerts read";
    const size_t hourBars = hourly.session().symbol().getDrawBars().size();
    int hourOpened = 0;
    for (int n = 0; n < 30; ++n) {
        const size_t hoursBefore = hourly.session().symbol().getDrawBars().size();
        ASSERT_TRUE(replayClock().step());
        const Symbol &five = fives.session().symbol();
        const Symbol &hour = hourly.session().symbol();
        // Both windows show the same minute after each step, whatever their timeframe.
        ASSERT_EQ(hourly.replay()->shownUntil(), fives.replay()->shownUntil()) << "one clock, step " << n;
        // Since both end at the same minute, the forming H1 close is the last m5 close.
        EXPECT_EQ(hour.getDrawBars().back().mClose, five.getDrawBars().back().mClose) << "step " << n;
        // A step ends on the last minute of an m5 bar, e.g. 10:09, so the remainder is 4.
        EXPECT_EQ(dt::minute(fives.replay()->shownUntil()) % 5, 4) << "a step is one whole m5 bar";
        // Counts the steps after which the hourly chart gained a bar.
        hourOpened += hour.getDrawBars().size() > hoursBefore ? 1 : 0;
        const Bar &forming = hour.getDrawBars().back();
        // Starting at 0 works because the walked prices are positive.
        double high = 0.0;
        // The replay symbol's minutes end at the clock, so the maximum covers just the forming
        // hour so far.
        for (const Bar &minute : hour.mT1Bars) {
            if (minute.mDateTime >= forming.mDateTime) {
                high = std::max(high, minute.mHigh);
            }
        }
        EXPECT_EQ(forming.mHigh, high) << "the H1 bar grows from the minutes of its hour";
    }
    // The stepped m5 bars are indices size-200 to size-171.
    std::set<int64_t> laterHours; // the hours of the 30 m5 bars stepped, after the start's
    for (size_t k = m5.size() - 200; k < m5.size() - 170; ++k) {
        // Dividing yyyymmddHHMMSS by 10000 leaves the hour; the start's hour is skipped because
        // its H1 bar was already shown.
        if (m5[k].mDateTime / 10000 != at / 10000) {
            laterHours.insert(m5[k].mDateTime / 10000);
        }
    }
    EXPECT_EQ(hourOpened, static_cast<int>(laterHours.size())) << "an H1 bar opens with each new hour";
    EXPECT_GE(hourly.session().symbol().getDrawBars().size(), hourBars + 2);
    replayClock().stop();
    // Stopping puts the window back on the live symbol and clears the flag the alerts read.
    EXPECT_EQ(&hourly.session().symbol(), hourly.symbol()) << "back to live";
    EXPECT_FALSE(replayActive());
}

TEST_F(ReplayWindowTest, AWorldSymbolFollowsTheClockSevenHoursBehind) {
    const QString local = QStringLiteral("VNM");
    // Three days of minutes ending today give the local symbol data around the chosen times.
    ASSERT_TRUE(writeHistory(mDir.path(), local, minutesOfDays(daysEndingAt(QDate::currentDate(), 3), false), false));
    ChartWindow &world = open(WORLD, QStringLiteral("m1"));
    ChartWindow &vietnam = open(local, QStringLiteral("m5"));
    const int64_t today = ymdOf(QDate::currentDate());

    struct Case {
        int64_t at; // Vietnamese time
        int64_t worldShown;
    };

    // Each world time is seven hours before the Vietnamese one: 10:04 there is 03:04 here, 09:04
    // is 02:04.
    const Case cases[] = {{today * 1000000 + 100400, today * 1000000 + 30400},
                          {today * 1000000 + 90400, today * 1000000 + 20400}};
    for (const Case &c : cases) {
        ASSERT_TRUE(startReplay(vietnam, c.at));
        ASSERT_NE(world.replay(), nullptr);
        EXPECT_EQ(world.replay()->shownUntil(), c.worldShown) << c.at;
        EXPECT_EQ(vietnam.replay()->shownUntil(), c.at) << c.at;
        // The active window is m5, so one step moves the clock 5 minutes; in HHMMSS that adds 500,
        // e.g. 100400 to 100900.
        ASSERT_TRUE(replayClock().step()) << "one m5 bar of the active window";
        EXPECT_EQ(vietnam.replay()->shownUntil(), c.at + 500) << c.at;
        EXPECT_EQ(world.replay()->shownUntil(), c.worldShown + 500) << c.at;
    }
}

TEST_F(ReplayWindowTest, AWindowThatChangesItsTimeframeOrSymbolRejoinsAtTheClock) {
    ChartWindow &window = open(WORLD, QStringLiteral("m5"));
    ChartWindow &other = open(WORLD2, QStringLiteral("m1"));
    ASSERT_TRUE(startReplayHere(window));
    // The clock moves one bar first, so rejoining must keep a minute other than the start.
    replayClock().step();
    const int64_t shown = window.replay()->shownUntil();
    window.setTF(QStringLiteral("m15"));
    // The new timeframe reloads asynchronously, so the test waits until the window has a replay
    // view again.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.replay() != nullptr; }));
    EXPECT_EQ(window.replay()->timeframe(), 15);
    EXPECT_EQ(window.replay()->shownUntil(), shown) << "at the clock's minute";
    // The rebuilt view folds into m15, so its last bar starts on a quarter hour.
    EXPECT_EQ(dt::minute(window.session().symbol().getDrawBars().back().mDateTime) % 15, 0);
    // setSymbol returns a coroutine task; waitFor runs the event loop until it completes.
    QCoro::waitFor(other.setSymbol(WORLD));
    ASSERT_NE(other.replay(), nullptr);
    EXPECT_EQ(other.replay()->shownUntil(), shown);
    EXPECT_EQ(other.session().symbol().mName, WORLD);
    replayClock().stop();
    // Stopping the clock detaches every window's replay, not only the active one.
    EXPECT_EQ(window.replay(), nullptr);
    EXPECT_EQ(other.replay(), nullptr);
}

TEST_F(ReplayWindowTest, LiveMinutesDuringAReplayWaitAndNoHistoryFileChangesUntilItEnds) {
    // With a zero interval any pending save would run at once, so unchanged files below show the
    // replay holds the saves back.
    historySaveInterval() = std::chrono::milliseconds(0);
    ChartWindow &window = open(WORLD, QStringLiteral("m1"));
    Symbol &symbol = *window.symbol();
    const QString m1Path = mDir.filePath(WORLD);
    const QString m15Path = mDir.filePath(WORLD + QStringLiteral(".m15"));
    const QByteArray m1Before = readBytes(m1Path);
    const QByteArray m15Before = readBytes(m15Path);
    // An empty file would make the byte comparisons below pass trivially.
    ASSERT_FALSE(m1Before.isEmpty());
    ASSERT_TRUE(startReplayHere(window));
    // A copy, since addBars below appends to mT1Bars.
    const Bar last = symbol.mT1Bars.back();
    std::vector<Bar> arriving;
    for (int k = 1; k <= 20; ++k) {
        Bar minute = last;
        minute.mDateTime = addMinutes(last.mDateTime, k);
        // Each new minute closes 0.01 above the last live close times k, and the high is raised so
        // it is never below the close.
        minute.mClose = last.mClose + 0.01 * k;
        minute.mHigh = std::max(minute.mHigh, minute.mClose);
        arriving.push_back(minute);
        symbol.addBars(std::span<const Bar>(&arriving.back(), 1));
        // A step between arrivals shows that the replay keeps moving without taking the new live
        // minutes.
        replayClock().step();
    }
    EXPECT_EQ(readBytes(m1Path), m1Before) << "no byte of the one-minute file changed";
    EXPECT_EQ(readBytes(m15Path), m15Before) << "no byte of the fifteen-minute file changed";
    EXPECT_TRUE(symbol.mToSave) << "the minutes wait in memory";
    EXPECT_NE(&window.session().symbol(), &symbol) << "the window shows the replay";
    // The replay shows an earlier time than even the last minute before the arrivals.
    EXPECT_LT(window.session().symbol().getDrawBars().back().mDateTime, last.mDateTime);

    // Escape on the chart ends the replay, which releases the held minutes and lets the save run.
    QTest::keyClick(window.body(), Qt::Key_Escape);
    EXPECT_FALSE(replayActive());
    EXPECT_EQ(&window.session().symbol(), &symbol);
    EXPECT_EQ(symbol.getDrawBars().back().mDateTime, arriving.back().mDateTime) << "every live minute is shown";
    const std::vector<Bar> stored = readHistoryFile(m1Path);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().mDateTime, arriving.back().mDateTime) << "and written once the replay ended";
    // The file grows by exactly the 20 new records, BAR_RECORD_SIZE bytes each: nothing is written
    // twice or lost.
    EXPECT_EQ(stored.size(), m1Before.size() / BAR_RECORD_SIZE + arriving.size());
}

TEST_F(ReplayWindowTest, TheChartKeysAndTheBarDriveTheReplay) {
    ChartWindow &window = open(WORLD, QStringLiteral("m5"));
    const size_t liveBars = window.symbol()->getDrawBars().size();
    // Shift+R starts a replay from the chart with no crosshair set.
    QTest::keyClick(window.body(), Qt::Key_R, Qt::ShiftModifier);
    ASSERT_TRUE(replayClock().running());
    EXPECT_EQ(window.session().symbol().getDrawBars().size(), liveBars - REPLAY_DEFAULT_BARS_BACK)
        << "without a crosshair: 100 bars before the newest";
    QTest::keyClick(window.body(), Qt::Key_Right);
    // The Right key steps one bar, like the clock's step.
    EXPECT_EQ(window.session().symbol().getDrawBars().size(), liveBars - REPLAY_DEFAULT_BARS_BACK + 1);
    auto *bar = mHost.findChild<ReplayBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Samples one pixel of the header, at (4, 25), to read its background colour.
    const auto headerColour = [&window] { return window.header()->grab().toImage().pixelColor(4, 25).rgba(); };
    EXPECT_EQ(headerColour(), chartPalette().mReplayHeader) << "a window in replay says so in its header";
    // The bar's step button adds one more bar, like the key.
    bar->stepButton()->click();
    EXPECT_EQ(window.session().symbol().getDrawBars().size(), liveBars - REPLAY_DEFAULT_BARS_BACK + 2);
    const int64_t clock = replayClock().now();
    // The field is shown to the minute, so the clock's yyyymmddHHMMSS is divided by 100 to drop
    // the seconds.
    EXPECT_EQ(bar->dateField()->dateTime().toString(QStringLiteral("yyyyMMddHHmm")).toLongLong(), clock / 100)
        << "the date field shows the clock's minute";

    // A high speed lets three bars arrive within the wait below.
    replayClock().setSpeed(30);
    // Space toggles playing; the second press below pauses it.
    QTest::keyClick(window.body(), Qt::Key_Space);
    EXPECT_TRUE(replayClock().playing());
    const size_t before = window.session().symbol().getDrawBars().size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.session().symbol().getDrawBars().size() >= before + 3; }));
    QTest::keyClick(window.body(), Qt::Key_Space);
    EXPECT_FALSE(replayClock().playing());
    // Live ends the replay: the bar hides, all live bars return and the header loses the replay
    // colour.
    bar->liveButton()->click();
    EXPECT_FALSE(replayClock().running());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(window.session().symbol().getDrawBars().size(), liveBars);
    EXPECT_NE(headerColour(), chartPalette().mReplayHeader);
}

} // namespace
