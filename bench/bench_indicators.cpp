// A full computation of each indicator over a million bars, in nanoseconds per bar beside the
// memory floor: one plain pass that reads the same closes once, from the close column. A full computation runs at every
// chart open, timeframe switch and history page, so it is what a long history costs.
//
// One live tick through the indicators: the last bar changes in place and the indicators update,
// on a chart of 600 bars and on one paged back to a million. An update must cost the same at
// both sizes: it recomputes only the slots from the last stored one on.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/adxindicator.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/bbindicator.h"
#include "analysis/indicators/cciindicator.h"
#include "analysis/indicators/envelopesindicator.h"
#include "analysis/indicators/ichimokuindicator.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/momentumindicator.h"
#include "analysis/indicators/parabolicsarindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "analysis/indicators/stdindicator.h"
#include "analysis/indicators/stochoscindicator.h"
#include "core/symbol.h"
#include "heapreuse.h"
#include "randomwalk.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <span>

namespace {

constexpr size_t FULL_BARS = 1'000'000;

const std::vector<Bar> &fullBars() {
    static const std::vector<Bar> bars = walk(FULL_BARS);
    return bars;
}

// The closes as the indicators read them: the column kept beside the bars.
std::span<const double> fullCloses() {
    static const BarSeries series(fullBars());
    return series.closes();
}

// One pass that reads every close once: what any computation over the closes must at least pay.
// Four sums, so that the pass waits for memory rather than for its own additions.
double sumCloses(std::span<const double> closes) {
    std::array<double, 4> sums{};
    size_t i = 0;
    for (; i + 4 <= closes.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            sums[k] += closes[i + k];
        }
    }
    for (; i < closes.size(); ++i) {
        sums[0] += closes[i];
    }
    return sums[0] + sums[1] + sums[2] + sums[3];
}

// The floor in nanoseconds per bar: the median of five warm passes, measured again beside each
// benchmark, so that every ratio compares with the machine's state of that moment.
double floorNanosPerBar() {
    const std::span<const double> closes = fullCloses();
    std::array<double, 5> passes{};
    for (double &pass : passes) {
        const auto begin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sumCloses(closes));
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - begin;
        pass = spent.count() / static_cast<double>(closes.size());
    }
    std::nth_element(passes.begin(), passes.begin() + passes.size() / 2, passes.end());
    return passes[passes.size() / 2];
}

// Times the benchmark's loop as a whole and reports it per bar and as a multiple of the floor.
class PerBar {
public:
    explicit PerBar(benchmark::State &state)
        : mState(state) {}

    ~PerBar() {
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - mBegin;
        const double perBar = spent.count() / (static_cast<double>(FULL_BARS) *
                                               static_cast<double>(std::max<int64_t>(mState.iterations(), 1)));
        mState.counters["ns_per_bar"] = perBar;
        mState.counters["floor_ns"] = mFloor;
        mState.counters["to_floor"] = perBar / mFloor;
    }

    PerBar(const PerBar &) = delete;
    PerBar &operator=(const PerBar &) = delete;

private:
    benchmark::State &mState;
    double mFloor = floorNanosPerBar();
    std::chrono::steady_clock::time_point mBegin = std::chrono::steady_clock::now();
};

void BM_memoryFloor(benchmark::State &state) {
    const std::span<const double> closes = fullCloses();
    const PerBar perBar(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sumCloses(closes));
    }
}

// The full computation of one indicator with its default parameters: emptied, then computed
// from the first bar, as a chart open does.
template <typename Kind>
void BM_fullComputation(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = fullBars();
    Kind indicator;
    indicator.setSymbol(&symbol);
    indicator.enable(true);
    const PerBar perBar(state);
    for (auto _ : state) {
        indicator.resetData();
        benchmark::DoNotOptimize(indicator.updateData());
        benchmark::ClobberMemory();
    }
}

// Momentum keeps no series: its full computation is the value of every bar.
void BM_fullMomentum(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mT1Bars = fullBars();
    MomentumIndicator momentum;
    momentum.setSymbol(&symbol);
    momentum.enable(true);
    Series values(FULL_BARS);
    const PerBar perBar(state);
    for (auto _ : state) {
        momentum.fillValues(values, 0, FULL_BARS);
        benchmark::ClobberMemory();
    }
}

// The last bar's next trade: the close moves within the bar's range, back and forth.
void tick(BarSeries &bars, int64_t iteration) {
    Bar last = bars.back();
    last.mClose = iteration % 2 == 0 ? last.mHigh : last.mLow;
    bars.setLast(last);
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
        tick(symbol.mT1Bars, iteration++);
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
        tick(symbol.mT1Bars, iteration++);
        symbol.updateIndicators();
    }
}

BENCHMARK(BM_memoryFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<MAIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<STDIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<BBIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<EnvelopesIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<CCIIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullMomentum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<StochOscIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<IchimokuIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<ATRIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<ADXIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<MACDIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<ParabolicSARIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fullComputation<RSIIndicator>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stochasticLiveTick)->Arg(600)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_allIndicatorsLiveTick)->Arg(600)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace
