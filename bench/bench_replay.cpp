// The computations of one replay step with four windows (m1, m5, H1 and D1 of a world symbol,
// the default indicators): the minutes each window's copy takes and its incremental indicator
// update, painting apart. Goal: under 2 ms of processor time per step, so that 30 steps a second
// leave the processor mostly idle. A beat moves the clock one minute (the smallest timeframe
// shown); a step of an m5 window five.

#include "analysis/indicatorfactory.h"
#include "chart/chartwindowsetting.h"
#include "chart/replayview.h"
#include "core/aggregation.h"
#include "core/symbol.h"

#include <QCoreApplication>
#include <QDate>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int DAYS = 400;
constexpr int64_t REPLAYED_MINUTES = 20000; // the start lies this many minutes before the newest
constexpr std::array<int, 4> TIMEFRAMES{1, 5, 60, 1440};

// A seeded walk around the clock over DAYS calendar days, the world symbols' trading hours.
std::vector<Bar> worldMinutes() {
    std::mt19937 random(11);
    std::normal_distribution<double> step(0.0, 0.02);
    std::uniform_real_distribution<double> wick(0.0, 0.01);
    std::vector<Bar> bars;
    double close = 1.1;
    const QDate first(2023, 1, 2);
    for (int d = 0; d < DAYS; ++d) {
        const QDate day = first.addDays(d);
        const int64_t ymd = (day.year() * 100 + day.month()) * 100 + day.day();
        for (int minute = 0; minute < 24 * 60; ++minute) {
            const double open = close;
            close = std::max(0.5, close + step(random) * 0.01);
            bars.emplace_back(ymd, (minute / 60) * 10000 + (minute % 60) * 100, open,
                              std::max(open, close) + wick(random) * 0.01, std::min(open, close) - wick(random) * 0.01,
                              close, 100 + minute % 7);
        }
    }
    return bars;
}

// A live symbol as a loaded window holds it: the minutes, its bars of tf, its indicators.
std::unique_ptr<Symbol> liveSymbol(const std::vector<Bar> &minutes, int tf) {
    auto symbol = std::make_unique<Symbol>(QStringLiteral("EUR-USD"));
    symbol->mTF = tf;
    symbol->mT1Bars = minutes;
    if (tf != 1) {
        symbol->mTnBars.editTail([&](std::vector<Bar> &list) {
            for (const Bar &minute : minutes) {
                addBar2TnBarList(minute, tf, list, true);
            }
        });
    }
    symbol->resetIndicators();
    symbol->updateIndicators();
    return symbol;
}

struct Page {
    std::vector<std::unique_ptr<Symbol>> live;
    std::vector<std::unique_ptr<ReplayView>> views;
    int64_t clock = 0;
    size_t next = 0; // the index of the clock's next minute in the minutes
};

void cut(Page &page, const std::vector<Bar> &minutes) {
    page.views.clear();
    page.next = minutes.size() - REPLAYED_MINUTES;
    page.clock = minutes[page.next - 1].mDateTime;
    for (const auto &symbol : page.live) {
        page.views.push_back(ReplayView::cut(*symbol, symbol->mTF, ChartWindowSetting{}, page.clock, nullptr));
    }
}

void replaySteps(benchmark::State &state, size_t minutesPerStep) {
    static const std::vector<Bar> minutes = worldMinutes();
    Page page;
    for (const int tf : TIMEFRAMES) {
        page.live.push_back(liveSymbol(minutes, tf));
    }
    cut(page, minutes);
    for (auto _ : state) {
        if (page.next + minutesPerStep >= minutes.size()) {
            state.PauseTiming();
            cut(page, minutes);
            state.ResumeTiming();
        }
        page.next += minutesPerStep;
        page.clock = minutes[page.next - 1].mDateTime;
        for (const auto &view : page.views) {
            benchmark::DoNotOptimize(view->advanceTo(page.clock));
        }
    }
}

void BM_replayBeatFourWindows(benchmark::State &state) {
    replaySteps(state, 1);
}

void BM_replayStepOfAnM5Window(benchmark::State &state) {
    replaySteps(state, 5);
}

BENCHMARK(BM_replayBeatFourWindows)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_replayStepOfAnM5Window)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
    installIndicatorFactory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
