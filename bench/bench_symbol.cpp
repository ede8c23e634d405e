// Folding minutes into every timeframe, and the live path of one bar through a symbol with its
// history files on disk, its saves written each time or at most once a second.

#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/savecoalescer.h"
#include "core/symbol.h"
#include "core/timeframe.h"
#include "heapreuse.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

// Minute bars of a Vietnamese session day or of a round-the-clock weekday, walking from 20100104.
std::vector<Bar> sessionMinutes(size_t count, bool roundTheClock) {
    std::vector<Bar> bars;
    bars.reserve(count);
    int64_t date = 20100104;
    int weekday = 1;
    while (bars.size() < count) {
        if (weekday >= 1 && weekday <= 5) {
            for (int minute = 0; minute < 24 * 60 && bars.size() < count; ++minute) {
                const int hhmm = (minute / 60) * 100 + minute % 60;
                const bool open = roundTheClock || (hhmm >= 900 && hhmm <= 1130) || (hhmm >= 1300 && hhmm <= 1445);
                if (open) {
                    const double price = 50.0 + 5.0 * std::sin(static_cast<double>(bars.size()) / 300.0);
                    bars.emplace_back(date, hhmm * 100, price, price + 0.1, price - 0.1, price + 0.02, 100 + minute);
                }
            }
        }
        weekday = (weekday + 1) % 7;
        date = date % 100 < 28 ? date + 1 : (date / 100 + (date / 100 % 100 == 12 ? 89 : 1)) * 100 + 1;
    }
    return bars;
}

void BM_addBar2TnBarList(benchmark::State &state) {
    const int tf = TF_MINUTES[static_cast<size_t>(state.range(0))];
    static const std::vector<Bar> vn = sessionMinutes(500'000, false);
    static const std::vector<Bar> world = sessionMinutes(500'000, true);
    for (auto _ : state) {
        // Reserved, so that the run times the folding rather than the growth of a million-bar list.
        std::vector<Bar> vnList;
        std::vector<Bar> worldList;
        vnList.reserve(vn.size());
        worldList.reserve(world.size());
        for (const Bar &bar : vn) {
            addBar2TnBarList(bar, tf, vnList, false);
        }
        for (const Bar &bar : world) {
            addBar2TnBarList(bar, tf, worldList, true);
        }
        benchmark::DoNotOptimize(vnList.data());
        benchmark::DoNotOptimize(worldList.data());
    }
    state.SetLabel(TF_CODES[static_cast<size_t>(state.range(0))]);
    state.counters["per_bar"] =
        benchmark::Counter(static_cast<double>(vn.size() + world.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Bytes this process has handed to write() so far.
int64_t writtenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

// One live bar through addBars, with save2File on history files of range(0) records; range(1) is
// 1 for a new minute per call, 0 for an update of the last minute; range(2) is the shortest time
// between two saves in milliseconds (0: a save per new minute). The event loop runs after each
// bar, as between two frames, so that a save waiting for its second is written in the run.
void BM_addBarsLive(benchmark::State &state) {
    spdlog::set_level(spdlog::level::off);
    QTemporaryDir dir;
    appData.mAppDocDir = dir.path();
    const std::vector<Bar> history = sessionMinutes(static_cast<size_t>(state.range(0)), true);
    {
        QFile m1(dir.filePath(QStringLiteral("VNM")));
        m1.open(QIODevice::WriteOnly);
        m1.write(serialize(history));
        std::vector<Bar> m15;
        for (const Bar &bar : history) {
            addBar2TnBarList(bar, 15, m15, true);
        }
        QFile m15File(dir.filePath(QStringLiteral("VNM.m15")));
        m15File.open(QIODevice::WriteOnly);
        m15File.write(serialize(m15));
    }
    Symbol symbol(QStringLiteral("VNM"));
    symbol.mIsFx = 1;
    symbol.mTF = 15;
    symbol.mT1Bars.assign(history.end() - 1200, history.end());
    symbol.mTnBars.editTail([&symbol](std::vector<Bar> &list) {
        for (const Bar &bar : symbol.mT1Bars) {
            addBar2TnBarList(bar, 15, list, true);
        }
    });
    const bool newMinute = state.range(1) == 1;
    historySaveInterval() = std::chrono::milliseconds(state.range(2));
    Bar next = history.back();
    const int64_t bytesBefore = writtenBytes();
    for (auto _ : state) {
        if (newMinute) {
            next.mDateTime += next.mDateTime % 10000 >= 5900 ? 4100 : 100; // next minute, same day
        }
        next.mVol += 1;
        const Bar bar = next;
        symbol.addBars(std::span<const Bar>(&bar, 1));
        QCoreApplication::processEvents();
    }
    state.counters["bytes_written_per_call"] =
        benchmark::Counter(static_cast<double>(writtenBytes() - bytesBefore) / static_cast<double>(state.iterations()));
    state.SetLabel(std::string(newMinute ? "new minute" : "updated minute") +
                   (state.range(2) > 0 ? ", saves coalesced" : ", a save each"));
    historySaveInterval() = HISTORY_SAVE_INTERVAL;
    appData.mAppDocDir.clear();
}

BENCHMARK(BM_addBar2TnBarList)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_addBarsLive)
    ->ArgsProduct({{10'000, 1'000'000}, {0, 1}, {0, 1000}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv); // the event loop that writes a waiting save
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
