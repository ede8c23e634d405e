// Opening a chart from its history files: a new Symbol with its indicators, loadData reading the
// tail the timeframe needs, and every enabled indicator computed. Goals, measured in one run: a
// ten-year file costs at most 1.2x a one-year file (only the tail is read), and a chart opens in
// under 5 ms.
//
// The ratio goal holds for minute timeframes. A D1 chart reads a fixed 600 x 96 fifteen-minute
// records, sized for round-the-clock markets: that is about twelve years of Vietnamese sessions, so
// the ten-year file is read whole and the ratio follows the files' lengths.

#include "analysis/indicatorfactory.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "historyfiles.h"
#include "net/symbolloader.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The app folder with "Y1" (one year of minutes) and "Y10" (ten years), written once per run.
struct LoaderSetup : BenchAppFolder {
    LoaderSetup() {
        appData.mServer = QStringLiteral("127.0.0.1:1"); // fresh files are never fetched; if they were, this fails fast
        installIndicatorFactory();
        installSymbolLoader();
        writeYears(QDir(mDir.path()), QStringLiteral("Y1"), 1);
        writeYears(QDir(mDir.path()), QStringLiteral("Y10"), 10);
    }
};

LoaderSetup &setup() {
    static LoaderSetup instance;
    return instance;
}

// Opens a chart of tf minutes on the symbol as a chart window does; its bar count, 0 on failure.
size_t openChart(const QString &name, int tf) {
    Symbol symbol(name);
    symbol.mTF = tf;
    if (!QCoro::waitFor(loadData(symbol))) {
        return 0;
    }
    benchmark::DoNotOptimize(symbol.mTnBars.data());
    return symbol.mTnBars.size();
}

QString nameOf(int64_t years) {
    return years == 1 ? QStringLiteral("Y1") : QStringLiteral("Y10");
}

void BM_openChart(benchmark::State &state) {
    setup();
    const int tf = static_cast<int>(state.range(0));
    const QString name = nameOf(state.range(1));
    size_t bars = 0;
    for (auto _ : state) {
        bars = openChart(name, tf);
    }
    if (bars == 0) {
        state.SkipWithError("loadData failed");
    }
    state.counters["bars"] = static_cast<double>(bars);
    state.SetLabel(((tf == 5 ? QStringLiteral("m5 ") : QStringLiteral("D1 ")) + name).toStdString());
}

// Both files timed in the same iterations, so that the ratio does not depend on the machine's mood.
void BM_tenYearsOverOneYear(benchmark::State &state) {
    setup();
    const int tf = static_cast<int>(state.range(0));
    std::chrono::duration<double> one{};
    std::chrono::duration<double> ten{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        openChart(nameOf(1), tf);
        const auto middle = std::chrono::steady_clock::now();
        openChart(nameOf(10), tf);
        one += middle - start;
        ten += std::chrono::steady_clock::now() - middle;
    }
    state.counters["ratio"] = ten.count() / one.count();
    state.SetLabel(tf == 5 ? "m5" : "D1");
}

BENCHMARK(BM_openChart)->ArgsProduct({{5, 1440}, {1, 10}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tenYearsOverOneYear)->Arg(5)->Arg(1440)->Unit(benchmark::kMicrosecond);

} // namespace
