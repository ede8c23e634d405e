// Pattern marks as a chart repaint asks for them: every visible bar, all thirty patterns.

#include "analysis/indicatorfactory.h"
#include "analysis/patterns.h"
#include "core/symbol.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <random>

namespace {

constexpr int VISIBLE_BARS = 300;

std::vector<Bar> walk(size_t count) {
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 0.5);
    std::uniform_real_distribution<double> wick(0.0, 0.4);
    std::vector<Bar> bars;
    double close = 100.0;
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = std::max(10.0, close + step(random));
        const auto minute = static_cast<int64_t>(i);
        bars.emplace_back(20210802 + minute / 1440, ((minute % 1440) / 60) * 10000 + (minute % 60) * 100, open,
                          std::max(open, close) + wick(random), std::min(open, close) - wick(random), close, 100);
    }
    return bars;
}

void BM_getPatternsRepaint(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mIndicators = createIndicators(symbol);
    symbol.mT1Bars = walk(1000);
    symbol.updateIndicators();
    const std::vector<Bar> &bars = symbol.getDrawBars();
    PatternMask all;
    all.set();
    const int first = static_cast<int>(bars.size()) - VISIBLE_BARS;
    size_t hits = 0;
    for (auto _ : state) {
        for (int k = first; k < static_cast<int>(bars.size()); ++k) {
            hits += getPatterns(symbol, k, bars, all).size();
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["per_bar"] =
        benchmark::Counter(VISIBLE_BARS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hits_per_repaint"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_getPatternsRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
