/*
 * Tests SymLevels, which gathers support and resistance levels for each timeframe, and the
 * LevelsIndicator that shows them. The LevelRules tests build finders without a window: finderWith
 * fills every timeframe in TF_MINUTES with a series whose "Trend" is a FixedLine of lineAt values,
 * so each expected level names the timeframe and slot it came from, and gives the hourly series a
 * "Moving Average" whose last value is HOURLY_AVERAGE. The LevelFinder tests write a minute file
 * and a ".m15" file into a temporary document folder and open a fake window that holds their last
 * 200 minutes. They then check what loadData returns, how the series are folded and cut, the
 * cached levels, and recovery from missing or damaged files.
 */
#include "../core/fakewindows.h"
#include "../logcapture.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/levelsindicator.h"
#include "analysis/indicators/stindicator.h"
#include "analysis/symlevels.h"
#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/timeframe.h"
#include "indicatorfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Every field of each bar, so that two bar lists compare whole.
std::vector<std::array<double, 6>> fields(const std::vector<Bar> &bars) {
    // The time and the volume are cast to double so that one array type holds all six fields;
    // EXPECT_EQ then prints the first bar that differs.
    std::vector<std::array<double, 6>> all;
    for (const Bar &bar : bars) {
        all.push_back({static_cast<double>(bar.mDateTime), bar.mOpen, bar.mHigh, bar.mLow, bar.mClose,
                       static_cast<double>(bar.mVol)});
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// The level rules, over series whose "Trend" and hourly average a test sets by hand.

class FixedLine : public SymbolIndicator {
public:
    // An indicator with a series fixed at construction; reset and update do nothing, so its values
    // stay exactly as the test set them.
    FixedLine(QString name, std::vector<double> values)
        : mName(std::move(name))
        , mValues(std::move(values)) {}

    [[nodiscard]] QString displayName() const override { return mName; }

    void reset() override {}

    void update() override {}

    // Returns the line's own vector, which stays valid only as long as this FixedLine lives.
    [[nodiscard]] const std::vector<double> *valueSeries() const override { return &mValues; }

    QString mName;
    std::vector<double> mValues;
};

// The line of a timeframe: slot i holds base + i, so a level names the slot it was taken from.
double lineAt(int tf, size_t slot) {
    // For example, lineAt(60, 148) = 60148, which is slot 148 of the hourly line.
    return tf * 1000.0 + static_cast<double>(slot);
}

// A series of count bars whose last |run| closes lie on one side of its line (above for a positive
// run, below for a negative one) and every earlier close on the other side; run 0 puts the last
// close on the line.
SymTF seriesWithRun(int tf, size_t count, int run) {
    // For count 5 and run 2, slots 3 and 4 close 0.5 above their line and slots 0 to 2 close 0.5
    // below it. Run -2 swaps the sides. A count of 0 gives an empty series.
    std::vector<double> line(count);
    std::vector<double> closes(count);
    const auto side = static_cast<size_t>(std::abs(run));
    for (size_t i = 0; i < count; ++i) {
        line[i] = lineAt(tf, i);
        // A slot is in the run when it is among the last |run| slots, that is when i >= count -
        // side.
        const bool inRun = i + side >= count;
        const double above = run > 0 ? 0.5 : -0.5;
        closes[i] = line[i] + (run == 0 ? -0.5 : inRun ? above : -above);
    }
    if (run == 0) {
        // Run 0 leaves every earlier close 0.5 below the line and puts the last close on it.
        closes.back() = line.back();
    }
    SymTF series;
    series.mBars = barsWithCloses(closes);
    // The Trend line is the series' only indicator here, so it sits at the front of mTfIndicators.
    series.mTfIndicators.push_back(std::make_unique<FixedLine>(QStringLiteral("Trend"), line));
    return series;
}

// One timeframe of a case: its minutes, its bar count and the run given to seriesWithRun.
struct Frame {
    int tf;
    size_t bars;
    int run;
};

// The value the hourly "Moving Average" holds at its last slot, so expected lists can name it
// directly.
constexpr double HOURLY_AVERAGE = 4321.0;

// A level finder without any window: getLevels computes from what its series hold.
std::unique_ptr<SymLevels> finderWith(const std::vector<Frame> &frames) {
    // No window carries this name, so getLevels can only use what the series below hold.
    auto finder = std::make_unique<SymLevels>(QStringLiteral("NOWIN"));
    for (const int tf : TF_MINUTES) {
        // Every timeframe starts out empty, so only the timeframes a case lists have any bars.
        finder->mSymTFs[tf] = seriesWithRun(tf, 0, 1);
    }
    for (const Frame &frame : frames) {
        finder->mSymTFs[frame.tf] = seriesWithRun(frame.tf, frame.bars, frame.run);
    }
    SymTF &hourly = finder->mSymTFs[60];
    // The average is NaN on every slot but the last. When the case gives no hourly bars, the
    // average is empty and no value is added for it.
    std::vector<double> average(hourly.mBars.size(), std::nan(""));
    if (!average.empty()) {
        average.back() = HOURLY_AVERAGE;
    }
    hourly.mTfIndicators.push_back(std::make_unique<FixedLine>(QStringLiteral("Moving Average"), average));
    return finder;
}

class LevelRules : public ::testing::Test {
protected:
    // Clears the shared table of finders so that no finder from an earlier test is reused.
    void SetUp() override { appData.mSymLevels.clear(); }
};

TEST_F(LevelRules, LevelsOfTheChartsTimeframeAndItsNeighbours) {
    struct Case {
        const char *why;
        int tf;
        std::vector<Frame> frames;
        std::vector<double> expected;
    };

    // Each expected level is lineAt(timeframe, slot): the slot the rule takes it from.
    const Case cases[] = {
        {"a long run on the chart gives only the line before the last bar; 2h support (run 1 adds the "
         "line before the change), 4h resistance (run -2 adds the line before the change)",
         60,
         {{60, 150, 5}, {120, 250, 1}, {240, 250, -2}},
         {lineAt(60, 148), lineAt(120, 249), lineAt(120, 248), lineAt(240, 249), lineAt(240, 247), HOURLY_AVERAGE}},
        {"the close on the line at the last bar: run 0 adds the line at the last bar too",
         60,
         {{60, 150, 0}, {120, 250, 5}, {240, 250, -5}},
         {lineAt(60, 148), lineAt(60, 149), lineAt(120, 249), lineAt(240, 249), HOURLY_AVERAGE}},
        {"a short run on the chart adds the line just before its change of side",
         15,
         {{15, 120, -2}, {30, 200, 4}, {60, 200, -3}},
         {lineAt(15, 118), lineAt(15, 117), lineAt(30, 199), lineAt(60, 199), HOURLY_AVERAGE}},
        {"199 bars on the next timeframe end the search upwards; the shorter ones are searched, nearest first",
         30,
         {{30, 150, 6}, {60, 199, 4}, {15, 200, -4}, {10, 200, 3}, {5, 200, 8}},
         {lineAt(30, 148), lineAt(15, 199), lineAt(10, 199), HOURLY_AVERAGE}},
        {"exactly 200 bars take part in the search",
         30,
         {{30, 150, 6}, {60, 200, 4}, {120, 200, -7}},
         {lineAt(30, 148), lineAt(60, 199), lineAt(120, 199), HOURLY_AVERAGE}},
        {"the price above the line on every other timeframe adds only a support",
         5,
         {{1, 300, 3},
          {3, 300, 9},
          {5, 150, 7},
          {10, 300, 4},
          {15, 300, 5},
          {30, 300, 6},
          {60, 300, 8},
          {120, 300, 3},
          {240, 300, 4},
          {1440, 300, 5},
          {7200, 300, 6}},
         {lineAt(5, 148), lineAt(10, 299), HOURLY_AVERAGE}},
        {"a weekly chart searches only downwards; without the hourly average nothing is added for it",
         7200,
         {{7200, 100, 3}, {1440, 200, -1}, {240, 200, 2}},
         {lineAt(7200, 98), lineAt(1440, 199), lineAt(1440, 198), lineAt(240, 199), lineAt(240, 197)}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<SymLevels> finder = finderWith(c.frames);
        // The levels are compared as an ordered list: the chart's timeframe first, then its
        // neighbours, and the hourly average last.
        EXPECT_EQ(finder->getLevels(c.tf), c.expected) << c.why;
    }
}

TEST_F(LevelRules, TooFewBarsOnTheChartsTimeframeGiveNoLevels) {
    // The hourly chart has 99 bars, one fewer than the 100 that the weekly case shows to be
    // enough.
    const std::unique_ptr<SymLevels> finder = finderWith({{60, 99, 3}, {120, 300, 3}});
    LogCapture log;
    EXPECT_TRUE(finder->getLevels(60).empty());
    EXPECT_TRUE(log.contains("debug few bars... 99")) << log.text();
    // A timeframe that has no series gives an empty list.
    EXPECT_TRUE(finder->getLevels(2).empty()) << "no series of two minutes";
}

// ---------------------------------------------------------------------------------------------
// The finder over a chart window and the symbol's history files.

// Vietnamese session minutes of the given number of weekdays up to Friday 2021-08-06, prices on a
// slow wave so that the lines change sides.
std::vector<Bar> sessionMinutes(int weekdays) {
    std::vector<QDate> days;
    // Walks back from the fixed Friday, keeping weekdays until there are enough, and then reverses
    // them so that the bars run oldest first.
    for (QDate day(2021, 8, 6); static_cast<int>(days.size()) < weekdays; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5) {
            days.push_back(day);
        }
    }
    std::vector<Bar> bars;
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        const int64_t ymd = day->year() * 10000 + day->month() * 100 + day->day();
        // Each day has 151 minutes from 9:00 to 11:30 and 106 from 13:00 to 14:45, so 257 bars; 60
        // days give 15420.
        for (int minute = 9 * 60; minute <= 14 * 60 + 45; ++minute) {
            const int hhmm = (minute / 60) * 100 + minute % 60;
            if (hhmm > 1130 && hhmm < 1300) {
                continue;
            }
            const double x = static_cast<double>(bars.size());
            // A slow wave of amplitude 5 with a small ripple on top, so the closes cross their
            // lines now and then. High and low are 0.1 either side of the price, and the close is
            // 0.02 above it.
            const double price = 50.0 + 5.0 * std::sin(x / 700.0) + 0.3 * std::sin(x / 23.0);
            bars.emplace_back(ymd, hhmm * 100, price, price + 0.1, price - 0.1, price + 0.02, 100 + minute);
        }
    }
    return bars;
}

std::vector<Bar> slice(const std::vector<Bar> &bars, size_t from, size_t to) {
    // Bars from index from up to, but not including, index to; the caller keeps both within the
    // list.
    return {bars.begin() + static_cast<std::ptrdiff_t>(from), bars.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The bars as a history file gives them back: its records hold single-precision prices.
std::vector<Bar> asStored(const std::vector<Bar> &bars) {
    // A round trip through serialize and byteToBars, which gives the prices the finder reads back
    // from a file.
    return byteToBars(serialize(bars));
}

class LevelFinder : public ::testing::Test {
protected:
    void SetUp() override {
        installIndicatorFactory();
        appData.mSymLevels.clear();
        ASSERT_TRUE(mDir.isValid());
        // The finder looks for the symbol's files in the application document folder, which points
        // to this test's temporary folder.
        appData.mAppDocDir = mDir.path();
    }

    void TearDown() override {
        appData.mSymLevels.clear();
        appData.mAppDocDir.clear();
    }

    // Files holding the first stored minutes of mMinutes; the window's symbol holds the last 200
    // of them, as a chart holds the tail of its file.
    Symbol &openWith(size_t stored, int tf = 1) {
        // stored must be at least 200, because the window's bars are the last 200 of the stored
        // minutes.
        writeFiles(slice(mMinutes, 0, stored));
        FakeWindow &window = mWindows.add(QStringLiteral("VNM"), tf);
        window.mSymbol->mT1Bars = slice(mMinutes, stored - 200, stored);
        for (const Bar &bar : window.mSymbol->mT1Bars) {
            // The window's Tn bars are folded minute by minute into the window's timeframe, just
            // as a chart builds them.
            window.mSymbol->mTnBars.editTail([&](std::vector<Bar> &list) { addBar2TnBarList(bar, tf, list, false); });
        }
        return *window.mSymbol;
    }

    void writeFiles(const std::vector<Bar> &minutes) const {
        std::vector<Bar> quarters;
        for (const Bar &bar : minutes) {
            // The ".m15" file holds these same minutes folded into quarters, so the two files
            // agree.
            addBar2TnBarList(bar, 15, quarters, false);
        }
        write(QStringLiteral("VNM"), serialize(minutes));
        write(QStringLiteral("VNM.m15"), serialize(quarters));
    }

    void write(const QString &fileName, const QByteArray &bytes) const {
        QFile file(QDir(mDir.path()).filePath(fileName));
        // These asserts only leave this helper; the calling test carries on after a failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static const std::vector<double> &trendOf(const SymTF &series) {
        // Assumes that the first indicator of the series is its "Trend" and that it is an
        // STIndicator; dynamic_cast to a reference throws otherwise.
        return dynamic_cast<const STIndicator &>(*series.mTfIndicators.front()).mValues;
    }

    QTemporaryDir mDir;
    FakeRegistry mWindows;
    // 60 weekdays of 257 session minutes each.
    const std::vector<Bar> mMinutes = sessionMinutes(60); // 15420 minutes
};

TEST_F(LevelFinder, LoadDataCannotRunWithoutAWindowOrItsBars) {
    SymLevels finder(QStringLiteral("VNM"));
    {
        LogCapture log;
        // With no window for the name, loadData cannot run and logs an error.
        EXPECT_EQ(finder.loadData(), LEVELS_CANNOT_RUN);
        EXPECT_TRUE(log.contains("error no symbol found: VNM")) << log.text();
    }
    mWindows.add(QStringLiteral("VNM"), 5);
    LogCapture log;
    EXPECT_EQ(finder.loadData(), LEVELS_CANNOT_RUN);
    // A window with no bars yet is refused too, and no series is created.
    EXPECT_TRUE(log.contains("error wait, main bars not loaded yet!")) << log.text();
    EXPECT_TRUE(finder.mSymTFs.empty());
}

TEST_F(LevelFinder, AFirstRunFillsEveryTimeframeFromTheFiles) {
    // 14000 minutes span 55 sessions, the last one partly filled.
    Symbol &symbol = openWith(14000);
    SymLevels finder(QStringLiteral("VNM"));
    LogCapture log;
    EXPECT_EQ(finder.loadData(), LEVELS_TOOK_BARS);
    EXPECT_TRUE(log.contains("debug load data from file for levels")) << log.text();
    ASSERT_EQ(finder.mSymTFs.size(), TF_MINUTES.size());

    const std::vector<Bar> stored = asStored(slice(mMinutes, 0, 14000));
    std::vector<Bar> quarters;
    for (const Bar &bar : stored) {
        addBar2TnBarList(bar, 15, quarters, false);
    }
    EXPECT_EQ(fields(finder.mSymTFs.at(1).mBars), fields(slice(stored, 13800, 14000))) << "the last 200 minutes";
    EXPECT_EQ(fields(finder.mSymTFs.at(15).mBars), fields(slice(quarters, quarters.size() - 200, quarters.size())))
        << "the last 200 quarters";
    // Below 15 minutes the series fold the file's last 2000 minutes, above it all its quarters; a
    // series longer than 300 bars (three and five minutes, four hours) starts from its last 200.
    const std::vector<Bar> fileTail = slice(stored, stored.size() - 2000, stored.size());
    // For example, the last 2000 minutes fold into about 667 three-minute bars, which is over
    // LEVELS_MAX_BARS, so only the last LEVELS_KEPT_BARS are kept.
    for (const int tf : {3, 5, 10, 30, 60, 120, 240, 1440, 7200}) {
        std::vector<Bar> folded;
        for (const Bar &bar : tf < 15 ? fileTail : quarters) {
            addBar2TnBarList(bar, tf, folded, false);
        }
        if (folded.size() > LEVELS_MAX_BARS) {
            folded.erase(folded.begin(), folded.end() - LEVELS_KEPT_BARS);
        }
        EXPECT_EQ(fields(finder.mSymTFs.at(tf).mBars), fields(folded)) << tf;
    }
    EXPECT_EQ(finder.mSymTFs.at(3).mBars.size(), LEVELS_KEPT_BARS);
    EXPECT_EQ(finder.mSymTFs.at(1440).mBars.size(), 55u) << "the days of the file";
    for (const auto &[tf, series] : finder.mSymTFs) {
        // Each series' Trend must hold one value per bar right after loading.
        EXPECT_EQ(trendOf(series).size(), series.mBars.size()) << tf << ": its Trend is up to date";
    }
    EXPECT_EQ(symbol.mT1Bars.size(), 200u) << "the chart's bars are not touched";

    LogCapture again;
    // With no new minute on the chart, loadData reports no change and reads no file.
    EXPECT_EQ(finder.loadData(), LEVELS_UNCHANGED) << "no new minute";
    EXPECT_FALSE(again.contains("load data from file")) << again.text();
}

TEST_F(LevelFinder, NewMinutesContinueTheSeriesAndDropTheCachedLevels) {
    Symbol &symbol = openWith(14000);
    SymLevels finder(QStringLiteral("VNM"));
    // getLevels fills the cache mLevels of the timeframe it computes.
    const std::vector<double> first = finder.getLevels(1);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(finder.mSymTFs.at(1).mLevels);

    // The last known minute changed in place, then 600 more arrive: the five-minute series grows
    // from 200 past 300 and is cut back to its last 200 bars.
    Bar live = symbol.mT1Bars.back();
    live.mClose += 0.05;
    symbol.mT1Bars.setLast(live);
    const std::vector<Bar> later = slice(mMinutes, 14000, 14600);
    // 600 new minutes follow the 200 the finder already holds, so no file needs to be read to
    // continue.
    symbol.mT1Bars.append(later.begin(), later.end());
    LogCapture log;
    EXPECT_EQ(finder.loadData(), LEVELS_TOOK_BARS);
    EXPECT_FALSE(log.contains("load data from file")) << log.text();
    for (const auto &[tf, series] : finder.mSymTFs) {
        EXPECT_FALSE(series.mLevels) << tf << ": the levels were dropped";
    }
    const SymTF &minutes = finder.mSymTFs.at(1);
    // 200 + 600 = 800 minutes: the one-minute series is never cut back.
    EXPECT_EQ(minutes.mBars.size(), 800u) << "the one-minute series grows without a cap";
    EXPECT_EQ(minutes.mBars[199].mClose, symbol.mT1Bars[199].mClose) << "the changed minute was taken again";

    const SymTF &fives = finder.mSymTFs.at(5);
    ASSERT_EQ(fives.mBars.size(), LEVELS_KEPT_BARS);
    // The slots are those of the file's last 2000 minutes and the new ones folded as one list.
    std::vector<Bar> folded;
    // The 2000 file minutes from 12000 to 14000 and the 600 new ones fold into 520 five-minute
    // bars, over the cap, so the last 200 are kept.
    for (const Bar &bar : slice(mMinutes, 12000, 14600)) {
        addBar2TnBarList(bar, 5, folded, false);
    }
    for (size_t k = 1; k <= LEVELS_KEPT_BARS; ++k) {
        ASSERT_EQ(fives.mBars[fives.mBars.size() - k].mDateTime, folded[folded.size() - k].mDateTime) << k;
    }
    // Cut back and reset: its Trend is that of the 200 bars alone.
    SymTF fresh;
    fresh.mBars = fives.mBars;
    auto trend = std::make_unique<STIndicator>();
    trend->setSymTF(&fresh);
    fresh.mTfIndicators.push_back(std::move(trend));
    fresh.updateIndicators();
    const std::vector<double> &expected = trendOf(fresh);
    const std::vector<double> &actual = trendOf(fives);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // NaN never equals NaN, so empty slots are compared with isnan.
        EXPECT_TRUE(actual[i] == expected[i] || (std::isnan(actual[i]) && std::isnan(expected[i]))) << i;
    }
}

TEST_F(LevelFinder, ASecondCallWithoutANewMinuteReturnsTheCache) {
    openWith(14000);
    SymLevels finder(QStringLiteral("VNM"));
    const std::vector<double> first = finder.getLevels(5);
    ASSERT_FALSE(first.empty());
    // Bars taken away would give no levels at all if they were computed again.
    finder.mSymTFs.at(5).mBars.editFrom(10, [](std::vector<Bar> &list) { list.resize(10); });
    EXPECT_EQ(finder.getLevels(5), first);
}

TEST_F(LevelFinder, TheLastLevelIsTheHourlyFortyBarAverage) {
    openWith(14000);
    SymLevels finder(QStringLiteral("VNM"));
    const std::vector<double> levels = finder.getLevels(1);
    ASSERT_FALSE(levels.empty());
    const std::vector<Bar> &hours = finder.mSymTFs.at(60).mBars;
    double sum = 0.0;
    // Assumes the hourly series has at least 40 bars.
    for (size_t k = hours.size() - 40; k < hours.size(); ++k) {
        sum += hours[k].mClose;
    }
    EXPECT_NEAR(levels.back(), sum / 40.0, 1e-9);
}

TEST_F(LevelFinder, AFinderThatDriftedFromTheChartRebuildsItsLines) {
    // The chart shows exactly the minutes the finder takes from the file: their lines agree.
    Symbol &symbol = openWith(14000);
    // The chart's own indicators are computed over the 200 minutes the finder takes as well.
    symbol.updateIndicators();
    SymLevels finder(QStringLiteral("VNM"));
    {
        LogCapture log;
        finder.getLevels(1);
        EXPECT_FALSE(log.contains("does not match")) << log.text();
    }
    SymTF &minutes = finder.mSymTFs.at(1);
    auto &line = dynamic_cast<STIndicator &>(*minutes.mTfIndicators.front()).mValues;
    const double right = line[line.size() - 2];
    // One value of the finder's one-minute Trend is made 1 % off, and the cached levels are
    // dropped, so the next getLevels compares the lines again.
    line[line.size() - 2] = right * 1.01;
    minutes.mLevels.reset();
    LogCapture log;
    finder.getLevels(1);
    EXPECT_TRUE(log.contains("debug VNM st does not match with main")) << log.text();
    EXPECT_EQ(line[line.size() - 2], right) << "rebuilt from its own bars";
}

TEST_F(LevelFinder, ADamagedMinuteFileLeavesTheFinderAsItWas) {
    struct Case {
        const char *why;
        QByteArray bytes;
        bool present;
    };

    // 50 records' worth of zero bytes, taking a record as 28 bytes, one more than the second case
    // holds.
    const QByteArray zeros(28 * 50, '\0');
    const Case cases[] = {
        {"no file", {}, false},
        {"shorter than a record", QByteArray(27, 'x'), true},
        {"records that are no bars", zeros, true},
    };
    for (const Case &c : cases) {
        // The shared finders and windows are cleared, so each case starts from its own files.
        appData.mSymLevels.clear();
        mWindows.mWindows.clear();
        Symbol &symbol = openWith(3000);
        // The minute file is removed, then replaced as the case requires, while the ".m15" file
        // stays in place.
        QFile::remove(QDir(mDir.path()).filePath(QStringLiteral("VNM")));
        if (c.present) {
            write(QStringLiteral("VNM"), c.bytes);
        }
        symbol.mToSave = false;
        SymLevels finder(QStringLiteral("VNM"));
        LogCapture log;
        // Each damaged case must make loadData refuse to run, leave the one-minute series empty,
        // give no levels and log an error.
        EXPECT_EQ(finder.loadData(), LEVELS_CANNOT_RUN) << c.why;
        EXPECT_TRUE(finder.mSymTFs.at(1).mBars.empty()) << c.why;
        EXPECT_TRUE(finder.getLevels(1).empty()) << c.why;
        EXPECT_TRUE(log.contains("error levels VNM")) << c.why << ": " << log.text();
    }
}

TEST_F(LevelFinder, ATornTailIsReadUpToItsLastWholeRecord) {
    openWith(3000);
    QFile file(QDir(mDir.path()).filePath(QStringLiteral("VNM")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // 13 bytes that are less than one record hang off the end of the minute file.
    file.write(QByteArray(13, '\x7f'));
    file.close();
    SymLevels finder(QStringLiteral("VNM"));
    EXPECT_EQ(finder.loadData(), LEVELS_TOOK_BARS);
    // Only the whole records are taken, so the series equals the last 200 stored minutes.
    EXPECT_EQ(fields(finder.mSymTFs.at(1).mBars), fields(asStored(slice(mMinutes, 2800, 3000))));
}

std::vector<Bar> quartersOf(const std::vector<Bar> &minutes) {
    std::vector<Bar> quarters;
    for (const Bar &bar : minutes) {
        addBar2TnBarList(bar, 15, quarters, false);
    }
    return quarters;
}

// The bars of a series that folds the bars to tf, cut back as the finder cuts its series.
std::vector<Bar> finderFold(const std::vector<Bar> &bars, int tf) {
    std::vector<Bar> folded;
    for (const Bar &bar : bars) {
        addBar2TnBarList(bar, tf, folded, false);
    }
    if (folded.size() > LEVELS_MAX_BARS) {
        folded.erase(folded.begin(), folded.end() - LEVELS_KEPT_BARS);
    }
    return folded;
}

// While the ".m15" download is held back the finder waits for it without an error, and once the
// file is there the timeframes from 15 minutes are filled from it, before any new minute arrives.
TEST_F(LevelFinder, TheLongerTimeframesWaitForAHeldBackM15File) {
    // The window shows hours, so its own timeframe depends on the quarter file.
    openWith(14000, 60);
    const QString m15 = QDir(mDir.path()).filePath(QStringLiteral("VNM.m15"));
    ASSERT_TRUE(QFile::remove(m15));
    SymLevels finder(QStringLiteral("VNM"));
    {
        LogCapture log;
        // The missing ".m15" file only delays the longer timeframes: the shorter ones, folded from
        // minutes, are still filled.
        EXPECT_EQ(finder.loadData(), LEVELS_TOOK_BARS);
        EXPECT_TRUE(log.contains("info levels VNM: no m15 file yet")) << log.text();
        EXPECT_FALSE(log.contains("error")) << log.text();
    }
    EXPECT_TRUE(finder.mSymTFs.at(60).mBars.empty());
    EXPECT_FALSE(finder.mSymTFs.at(5).mBars.empty());
    EXPECT_TRUE(finder.getLevels(60).empty());

    const std::vector<Bar> quarters = quartersOf(asStored(slice(mMinutes, 0, 14000)));
    write(QStringLiteral("VNM.m15"), serialize(quarters));
    // getLevels reads the file once it is there, without any new minute arriving.
    EXPECT_FALSE(finder.getLevels(60).empty()) << "the file has arrived";
    for (const int tf : {15, 60, 1440}) {
        EXPECT_EQ(fields(finder.mSymTFs.at(tf).mBars), fields(finderFold(quarters, tf))) << tf;
    }
    LogCapture log;
    // The file is not read again on the next load.
    EXPECT_EQ(finder.loadData(), LEVELS_UNCHANGED);
    EXPECT_FALSE(log.contains("load data from file")) << "read once: " << log.text();
}

// A ".m15" file 100 minutes behind the one-minute file (a late download) is brought up to date
// before the longer timeframes take its quarters.
TEST_F(LevelFinder, ALaggingM15FileCatchesUpBeforeItIsRead) {
    openWith(14000);
    // The quarter file covers only the first 13900 minutes, so it lags the minute file by 100
    // minutes.
    write(QStringLiteral("VNM.m15"), serialize(quartersOf(slice(mMinutes, 0, 13900))));
    SymLevels finder(QStringLiteral("VNM"));
    ASSERT_EQ(finder.loadData(), LEVELS_TOOK_BARS);
    // The expected quarters come from all 14000 stored minutes, so the 100 lagging ones must have
    // been filled in.
    const std::vector<Bar> quarters = quartersOf(asStored(slice(mMinutes, 0, 14000)));
    for (const int tf : {15, 60}) {
        EXPECT_EQ(fields(finder.mSymTFs.at(tf).mBars), fields(finderFold(quarters, tf))) << tf;
    }
}

TEST_F(LevelFinder, AnUnsafeNameReadsNoFile) {
    FakeWindow &window = mWindows.add(QStringLiteral("../VNM"), 1);
    window.mSymbol->mT1Bars = slice(mMinutes, 0, 200);
    // A name that climbs out of the document folder is refused before any file is opened.
    SymLevels finder(QStringLiteral("../VNM"));
    LogCapture log;
    EXPECT_EQ(finder.loadData(), LEVELS_CANNOT_RUN);
    EXPECT_TRUE(log.contains("refused file name")) << log.text();
}

// ---------------------------------------------------------------------------------------------
// The indicator

TEST_F(LevelFinder, TheIndicatorTakesTheLevelsOfItsWindowsTimeframe) {
    Symbol &symbol = openWith(14000, 15);
    auto &levels = dynamic_cast<LevelsIndicator &>(*symbol.getIndicator(QStringLiteral("Support/ Resistance")));
    // Updating the indicator creates the symbol's finder and takes its levels.
    EXPECT_TRUE(levels.updateData());
    ASSERT_FALSE(levels.mLevels.empty());
    ASSERT_EQ(appData.mSymLevels.count(QStringLiteral("VNM")), 1u) << "the finder is kept by name";
    EXPECT_EQ(levels.mLevels, appData.mSymLevels.at(QStringLiteral("VNM"))->getLevels(15));

    // With the symbol live, the range for bars 0 to 10 is widened to the lowest and highest level.
    symbol.mLive = true;
    const auto [low, high] = std::minmax_element(levels.mLevels.begin(), levels.mLevels.end());
    EXPECT_EQ(levels.getMinMax(0, 10), (std::pair{*low, *high}));
    symbol.mLive = false;
    // With the symbol not live, the same bars give NO_RANGE.
    EXPECT_EQ(levels.getMinMax(0, 10), NO_RANGE) << "away from the latest bars the levels widen nothing";

    levels.mEnabled = false;
    // A disabled indicator does not update.
    EXPECT_FALSE(levels.updateData());
}

} // namespace
