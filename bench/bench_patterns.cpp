// Pattern marks as a chart repaint asks for them: every visible bar, all thirty patterns.

#include "analysis/indicatorfactory.h"
#include "analysis/patterns.h"
#include "core/symbol.h"
#include "randomwalk.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cmath>

namespace {

constexpr int VISIBLE_BARS = 300;

void BM_getPatternsRepaint(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mIndicators = createIndicators(symbol);
    symbol.mT1Bars = walk(1000);
    // Indicators are computed once before the loop, so the timed loop holds only the getPatterns
    // calls.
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
    // Iteration-invariant rate times VISIBLE_BARS per iteration, then inverted, gives seconds per
    // visible bar: a 150 µs repaint of 300 bars reports 0.5 µs.
    state.counters["per_bar"] =
        benchmark::Counter(VISIBLE_BARS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // hits sums over every iteration, so dividing by the iteration count gives the average number
    // of marks in one repaint.
    state.counters["hits_per_repaint"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_getPatternsRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
