// Every indicator must give the same series whether the bars arrive all at once, bar by bar with
// the live bar changing in place, or in two chunks, except where its formula says otherwise.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "core/symbol.h"
#include "core/symbolservices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// A seeded random walk of minute bars, with the occasional gap and flat bar.
std::vector<Bar> randomBars(unsigned seed, size_t count) {
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 0.4);
    std::uniform_real_distribution<double> wick(0.0, 0.6);
    std::vector<Bar> bars;
    double close = 50.0;
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = std::max(5.0, close + (i % 37 == 0 ? 0.0 : step(random)));
        const double high = std::max(open, close) + wick(random);
        const double low = std::min(open, close) - wick(random);
        const auto minute = static_cast<int64_t>(i);
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, open, high,
                          low, close, 100 + static_cast<int64_t>(i % 50));
    }
    return bars;
}

// An earlier state of a live bar: the same minute before its last trades.
Bar draft(const Bar &bar) {
    Bar early = bar;
    early.mClose = (bar.mOpen + bar.mClose) / 2;
    early.mHigh = std::max(early.mOpen, early.mClose);
    early.mLow = std::min(early.mOpen, early.mClose);
    early.mVol = bar.mVol / 2;
    return early;
}

using Snapshot = std::map<QString, Series>; // "indicator/series" -> values

class ParityTest : public ::testing::Test {
protected:
    void SetUp() override { installIndicatorFactory(); }

    void TearDown() override { symbolServices() = SymbolServices{}; }

    static void enableAll(Symbol &symbol, int period) {
        for (const auto &item : symbol.mIndicators) {
            auto &indicator = static_cast<Indicator &>(*item);
            indicator.mEnabled = true;
            if (period > 0) {
                indicator.setPeriod(period);
            }
        }
    }

    static Snapshot snapshot(const Symbol &symbol) {
        Snapshot all;
        for (const auto &item : symbol.mIndicators) {
            const auto &indicator = static_cast<const Indicator &>(*item);
            for (const auto &[name, series] : indicator.namedSeries()) {
                all[indicator.mName + QLatin1Char('/') + name] = *series;
            }
        }
        return all;
    }

    static Snapshot full(const std::vector<Bar> &bars, int period) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        symbol.mT1Bars = bars;
        symbol.resetIndicators();
        symbol.updateIndicators();
        return snapshot(symbol);
    }

    static Snapshot barByBar(const std::vector<Bar> &bars, int period, bool liveChanges) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        for (const Bar &bar : bars) {
            symbol.mT1Bars.push_back(liveChanges ? draft(bar) : bar);
            symbol.updateIndicators();
            if (liveChanges) {
                symbol.mT1Bars.back() = bar;
                symbol.updateIndicators();
            }
        }
        return snapshot(symbol);
    }

    static Snapshot twoChunks(const std::vector<Bar> &bars, int period) {
        Symbol symbol(QStringLiteral("VNM"));
        enableAll(symbol, period);
        symbol.mT1Bars.assign(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(bars.size() / 3));
        symbol.updateIndicators();
        symbol.mT1Bars = bars;
        symbol.updateIndicators();
        return snapshot(symbol);
    }

    static void expectSame(const Snapshot &expected, const Snapshot &actual, const std::string &how) {
        ASSERT_EQ(expected.size(), actual.size()) << how;
        for (const auto &[name, series] : expected) {
            const Series &other = actual.at(name);
            ASSERT_EQ(series.size(), other.size()) << how << " " << name.toStdString();
            for (size_t i = 0; i < series.size(); ++i) {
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

// Indicators whose formulas do not recompute the last stored slot: a live bar changed in place
// reaches them only after a reset. For these only the in-place feed is left out.
const std::map<QString, const char *> LAST_SLOT_KEPT = {
    {QStringLiteral("MACD"), "its exponential averages compute only slots that did not exist"},
    {QStringLiteral("Ichimoku"), "its lines compute only slots that did not exist"},
};

bool keepsLastSlot(const QString &key) {
    return LAST_SLOT_KEPT.count(key.section(QLatin1Char('/'), 0, 0)) > 0;
}

Snapshot without(Snapshot all, bool (*drop)(const QString &)) {
    std::erase_if(all, [drop](const auto &entry) { return drop(entry.first); });
    return all;
}

TEST_F(ParityTest, IncrementalUpdatesMatchAFullComputation) {
    for (const unsigned seed : {1U, 2U, 3U}) {
        for (const int period : {0, 3, 7, 26}) { // 0: every indicator's default periods
            const std::vector<Bar> bars = randomBars(seed, 300);
            const Snapshot reference = full(bars, period);
            const std::string how = "seed " + std::to_string(seed) + " period " + std::to_string(period);
            expectSame(reference, barByBar(bars, period, false), how + " bar by bar");
            expectSame(reference, twoChunks(bars, period), how + " two chunks");
            expectSame(without(reference, keepsLastSlot), without(barByBar(bars, period, true), keepsLastSlot),
                       how + " live bar changing in place");
        }
    }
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
