// Every indicator must give the same series whether the bars arrive all at once, bar by bar, bar by
// bar with the live bar changing in place (a live chart), or in two chunks.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/levelsindicator.h"
#include "analysis/indicators/momentumindicator.h"
#include "analysis/indicators/pivotpointindicator.h"
#include "core/symbol.h"
#include "core/symbolservices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

// Bars 150 ... 189 of the walk trade at one price: windows without any range or deviation.
constexpr size_t FLAT_FROM = 150;
constexpr size_t FLAT_TO = 190;

// A seeded random walk of minute bars, with the occasional gap and flat bar and one stretch of
// bars at one price.
std::vector<Bar> randomBars(unsigned seed, size_t count) {
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 0.4);
    std::uniform_real_distribution<double> wick(0.0, 0.6);
    std::vector<Bar> bars;
    double close = 50.0;
    for (size_t i = 0; i < count; ++i) {
        const bool flat = i >= FLAT_FROM && i < FLAT_TO;
        const double open = close;
        // Every 37th bar, starting at bar 0, takes no step, so its open equals its close; it still
        // gets wicks. The step is not drawn on those bars or on the flat stretch. The close never
        // drops below 5.
        close = std::max(5.0, close + (i % 37 == 0 || flat ? 0.0 : step(random)));
        // Bars in the flat stretch get high equal to low equal to close, so their range is zero.
        // Other bars extend up to 0.6 beyond the body on each side.
        const double high = flat ? close : std::max(open, close) + wick(random);
        const double low = flat ? close : std::min(open, close) - wick(random);
        const auto minute = static_cast<int64_t>(i);
        // Date and time are written as digit-packed numbers, time as HHMMSS. For example, minute
        // 75 gives 1*10000 + 15*100 = 11500, and the day adds one every 1440 minutes. Volume
        // cycles through 100 to 149.
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, open, high,
                          low, close, 100 + static_cast<int64_t>(i % 50));
    }
    return bars;
}

// An earlier state of a live bar: the same minute before its last trades.
Bar draft(const Bar &bar) {
    Bar early = bar;
    // The early close is the midpoint of the body, e.g. open 50 and close 51 give 50.5. High and
    // low are rebuilt from open and that close, so the draft stays inside the final bar's range.
    early.mClose = (bar.mOpen + bar.mClose) / 2;
    early.mHigh = std::max(early.mOpen, early.mClose);
    early.mLow = std::min(early.mOpen, early.mClose);
    early.mVol = bar.mVol / 2;
    return early;
}

using Snapshot = std::map<QString, Series>; // "indicator/series" -> values

class ParityTest : public ::testing::Test {
protected:
    // The indicator factory is installed before each test. TearDown resets the global symbol
    // services to a default value so nothing carries into the next test.
    void SetUp() override { installIndicatorFactory(); }

    void TearDown() override { symbolServices() = SymbolServices{}; }

    // A period of 0 leaves each indicator's own periods untouched. Every indicator is enabled
    // either way, including those off by default.
    static void enableAll(Symbol &symbol, int period) {
        for (const auto &item : symbol.mIndicators) {
            auto &indicator = static_cast<Indicator &>(*item);
            indicator.mEnabled = true;
            if (period > 0) {
                indicator.setPeriod(period);
            }
        }
    }

    // What the three indicators without value series show, as series: Momentum's values and the
    // pivots are computed while painting, the levels are kept as a list.
    static Series shown(const Indicator &indicator, size_t barCount) {
        Series values;
        if (const auto *momentum = dynamic_cast<const MomentumIndicator *>(&indicator)) {
            for (size_t c = 0; c < barCount; ++c) {
                // Slots where Momentum has no value are stored as EMPTY_SLOT, so their emptiness
                // is compared too.
                values.push_back(momentum->valueOf(c).value_or(EMPTY_SLOT));
            }
        } else if (const auto *pivots = dynamic_cast<const PivotPointIndicator *>(&indicator)) {
            for (size_t u = 0; u < barCount; ++u) {
                const std::optional<Pivot> pivot = pivots->pivot(u);
                // Low pivots are stored negated, so a pivot that flips between high and low fails
                // the comparison even at the same price.
                values.push_back(!pivot ? EMPTY_SLOT : pivot->kind == PivotKind::Low ? -pivot->price : pivot->price);
            }
        } else if (const auto *levels = dynamic_cast<const LevelsIndicator *>(&indicator)) {
            // The levels list is copied as it is; its length need not match the bar count.
            values = levels->mLevels;
        }
        return values;
    }

    static Snapshot snapshot(const Symbol &symbol) {
        Snapshot all;
        for (const auto &item : symbol.mIndicators) {
            const auto &indicator = static_cast<const Indicator &>(*item);
            for (const auto &[name, series] : indicator.namedSeries()) {
                // Keys take the form "indicator name/series name", so series of different
                // indicators never collide.
                all[indicator.mName + QLatin1Char('/') + name] = *series;
            }
            // Indicators without named series get a single "/shown" entry built from the bar
            // count.
            if (indicator.namedSeries().empty()) {
                all[indicator.mName + QStringLiteral("/shown")] = shown(indicator, symbol.mT1Bars.size());
            }
        }
        return all;
    }

    static Snapshot full(const std::vector<Bar> &bars, int period) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        symbol.mT1Bars = bars;
        // The reference run computes every indicator from all bars in one update after a reset.
        symbol.resetIndicators();
        symbol.updateIndicators();
        return snapshot(symbol);
    }

    static Snapshot barByBar(const std::vector<Bar> &bars, int period, bool liveChanges) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        for (const Bar &bar : bars) {
            // With live changes, each bar is first pushed as its draft and updated. It is then
            // replaced in place by the final bar and updated again. This only matches the
            // reference if the indicators discard what the draft contributed.
            symbol.mT1Bars.push_back(liveChanges ? draft(bar) : bar);
            symbol.updateIndicators();
            if (liveChanges) {
                symbol.mT1Bars.setLast(bar);
                symbol.updateIndicators();
            }
        }
        return snapshot(symbol);
    }

    static Snapshot twoChunks(const std::vector<Bar> &bars, int period) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        // The first third goes in first, e.g. 100 of 300 bars. The whole vector then replaces it,
        // so the second update must extend the earlier results rather than restart them.
        symbol.mT1Bars.assign(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(bars.size() / 3));
        symbol.updateIndicators();
        symbol.mT1Bars = bars;
        symbol.updateIndicators();
        return snapshot(symbol);
    }

    static void expectSame(const Snapshot &expected, const Snapshot &actual, const std::string &how) {
        // ASSERT ends the comparison on a size mismatch. A series name missing from actual makes
        // at() throw.
        ASSERT_EQ(expected.size(), actual.size()) << how;
        for (const auto &[name, series] : expected) {
            const Series &other = actual.at(name);
            ASSERT_EQ(series.size(), other.size()) << how << " " << name.toStdString();
            for (size_t i = 0; i < series.size(); ++i) {
                // Both slots must agree on being empty. Values may differ by at most 1e-9 times
                // the larger of 1 and the expected magnitude, e.g. 5e-8 for an expected 50. Only
                // the first mismatch of each series is reported.
                if (hasValue(series[i]) != hasValue(other[i]) ||
                    (hasValue(series[i]) &&
                     std::abs(series[i] - other[i]) > 1e-9 * std::max(1.0, std::abs(series[i])))) {
                    ADD_FAILURE() << how << ": " << name.toStdString() << " slot " << i << ": " << series[i] << " vs "
                                  << other[i];
                    break;
                }
            }
        }
    }
};

TEST_F(ParityTest, IncrementalUpdatesMatchAFullComputation) {
    for (const unsigned seed : {1U, 2U, 3U}) {
        // Period 26 is close to the 40-bar flat stretch and to the 100-bar first chunk, while 3
        // and 7 give short windows.
        for (const int period : {0, 3, 7, 26}) { // 0: every indicator's default periods
            const std::vector<Bar> bars = randomBars(seed, 300);
            const Snapshot reference = full(bars, period);
            const std::string how = "seed " + std::to_string(seed) + " period " + std::to_string(period);
            expectSame(reference, barByBar(bars, period, false), how + " bar by bar");
            expectSame(reference, twoChunks(bars, period), how + " two chunks");
            expectSame(reference, barByBar(bars, period, true), how + " live bar changing in place");
        }
    }
}

TEST_F(ParityTest, TheComparisonCoversAllSixteen) {
    const Snapshot reference = full(randomBars(1, 300), 0);
    std::set<QString> names;
    for (const auto &[key, series] : reference) {
        // The text before the first slash is counted, so the number of distinct indicator prefixes
        // must be 16.
        names.insert(key.section(QLatin1Char('/'), 0, 0));
    }
    EXPECT_EQ(names.size(), 16U);
    const auto filled = [&reference](const char *key) {
        const Series &series = reference.at(QString::fromUtf8(key));
        return std::count_if(series.begin(), series.end(), hasValue);
    };
    for (const char *key : {"MACD/MACD", "Ichimoku/tenkan", "Commodity Channel Index/smoothed",
                            "Stochastic Oscillator/K", "Momentum/shown"}) {
        // More than 200 of the 300 slots must hold values, so the parity checks compare real
        // numbers rather than empty slots.
        EXPECT_GT(filled(key), 200) << key;
    }
    EXPECT_GT(filled("Pivot Point/shown"), 0);
    const Series &cci = reference.at(QStringLiteral("Commodity Channel Index/mean deviation"));
    // Bar 189 is the last flat bar. Any window ending there that spans at most 40 bars holds one
    // price, so its mean deviation must be exactly zero.
    EXPECT_EQ(cci[FLAT_TO - 1], 0.0) << "the flat stretch holds windows of one price";
}

TEST_F(ParityTest, EverySymbolOwnsTheSixteenInTheirOrder) {
    Symbol symbol(QStringLiteral("VNM"));

    struct Expected {
        const char *name;
        bool enabled;
        bool overlay;
    };

    const Expected expected[] = {
        {"Support/ Resistance", true, true},
        {"Average True Range", false, false},
        {"Average Directional Index", true, false},
        {"Trend", true, true},
        {"Moving Average", false, true},
        {"Standard Deviation", false, false},
        {"Bollinger Band", true, true},
        {"MACD", true, false},
        {"Envelopes", false, true},
        {"Ichimoku", false, true},
        {"Parabolic SAR", false, true},
        {"Commodity Channel Index", false, false},
        {"Momentum", false, false},
        {"Relative Strength Index", true, false},
        {"Stochastic Oscillator", false, false},
        {"Pivot Point", false, true},
    };
    // Indicators are checked by position, so adding, removing or reordering one in a Symbol fails
    // here. The default enabled flag, the overlay flag from usePriceWindow and the back-pointer to
    // the owning symbol are checked as well.
    ASSERT_EQ(symbol.mIndicators.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &indicator = static_cast<const Indicator &>(*symbol.mIndicators[i]);
        EXPECT_EQ(indicator.mName, QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(indicator.mEnabled, expected[i].enabled) << expected[i].name;
        EXPECT_EQ(indicator.usePriceWindow(), expected[i].overlay) << expected[i].name;
        EXPECT_EQ(indicator.mSymbol, &symbol) << expected[i].name;
    }
}

} // namespace
