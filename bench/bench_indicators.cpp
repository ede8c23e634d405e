// One live tick through the indicators: the last bar changes in place and the indicators update,
// on a chart of 600 bars and on one paged back to a million. An update must cost the same at
// both sizes: it recomputes only the slots from the last stored one on.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/stochoscindicator.h"
#include "core/symbol.h"
#include "heapreuse.h"
#include "randomwalk.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

namespace {

// The last bar's next trade: the close moves within the bar's range, back and forth.
void tick(Bar &last, int64_t iteration) {
    last.mClose = iteration % 2 == 0 ? last.mHigh : last.mLow;
}

void BM_stochasticLiveTick(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = walk(static_cast<size_t>(state.range(0)));
    StochOscIndicator stochastic;
    stochastic.setSymbol(&symbol);
    stochastic.enable(true);
    int64_t iteration = 0;
    for (auto _ : state) {
        tick(symbol.mT1Bars.back(), iteration++);
        stochastic.updateData();
    }
    benchmark::DoNotOptimize(stochastic.mD.back());
}

void BM_allIndicatorsLiveTick(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mIndicators = createIndicators(symbol);
    for (const auto &indicator : symbol.mIndicators) {
        static_cast<Indicator &>(*indicator).mEnabled = true;
    }
    symbol.mT1Bars = walk(static_cast<size_t>(state.range(0)));
    symbol.updateIndicators();
    int64_t iteration = 0;
    for (auto _ : state) {
        tick(symbol.mT1Bars.back(), iteration++);
        symbol.updateIndicators();
    }
}

BENCHMARK(BM_stochasticLiveTick)->Arg(600)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_allIndicatorsLiveTick)->Arg(600)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace
