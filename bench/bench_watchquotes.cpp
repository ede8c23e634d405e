// The watchlist's own cost for 100 symbols kept live: one coalescing tick looking at every
// symbol's bars, when each has a new price (a live bar every second per symbol) and when none has
// (the other ticks of the second). The program spends per second one tick of the first kind and
// three of the second, against a goal of 1 % of a core (10 ms a second). The program's processor
// time with the service that keeps windowless symbols live is measured by bench_program.

#include "chart/watchquotes.h"
#include "core/appdata.h"
#include "core/livesymbols.h"
#include "core/symbol.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <map>
#include <memory>

namespace {

constexpr int SYMBOLS = 100;
constexpr int SESSION_MINUTES = 270;

// A day before and the session of today, in one-minute bars.
std::vector<Bar> twoSessions() {
    std::vector<Bar> bars;
    for (const int64_t day : {20240104, 20240105}) {
        for (int minute = 0; minute < SESSION_MINUTES; ++minute) {
            const int64_t hhmm = 900 + (minute / 60) * 100 + minute % 60;
            const double price = 50.0 + 0.01 * minute;
            bars.emplace_back(day, hhmm * 100, price, price + 0.1, price - 0.1, price, 100 + minute);
        }
    }
    return bars;
}

class KeptSymbols {
public:
    KeptSymbols() {
        for (int i = 0; i < SYMBOLS; ++i) {
            const QString name = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
            auto symbol = std::make_unique<Symbol>(name);
            symbol->mT1Bars = twoSessions();
            mNames << name;
            mSymbols.emplace(name, std::move(symbol));
        }
        installLiveSymbolFinder([this](const QString &name) -> const Symbol * {
            const auto found = mSymbols.find(name);
            return found == mSymbols.end() ? nullptr : found->second.get();
        });
    }

    ~KeptSymbols() { installLiveSymbolFinder({}); }

    KeptSymbols(const KeptSymbols &) = delete;
    KeptSymbols &operator=(const KeptSymbols &) = delete;

    // A new price in every symbol's forming minute.
    void tick(int step) {
        for (auto &[name, symbol] : mSymbols) {
            Bar last = symbol->mT1Bars.back();
            last.mClose = 52.0 + 0.01 * (step % 50);
            last.mVol += 1;
            symbol->mT1Bars.setLast(last);
        }
    }

    QStringList mNames;
    std::map<QString, std::unique_ptr<Symbol>> mSymbols;
};

void BM_TickWithNewPrices(benchmark::State &state) {
    KeptSymbols kept;
    WatchQuotes quotes;
    quotes.setNames(kept.mNames);
    int step = 0;
    for (auto _ : state) {
        kept.tick(++step);
        quotes.refresh();
    }
    state.SetItemsProcessed(state.iterations() * SYMBOLS);
}

BENCHMARK(BM_TickWithNewPrices)->Unit(benchmark::kMicrosecond);

void BM_TickWithoutChange(benchmark::State &state) {
    KeptSymbols kept;
    WatchQuotes quotes;
    quotes.setNames(kept.mNames);
    for (auto _ : state) {
        quotes.refresh();
    }
    state.SetItemsProcessed(state.iterations() * SYMBOLS);
}

BENCHMARK(BM_TickWithoutChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
    QTemporaryDir dir; // no history files: the sessions come from the symbols' bars
    appData.mAppDocDir = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
