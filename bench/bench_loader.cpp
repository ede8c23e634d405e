// Opening a chart from its history files: a new Symbol with its indicators, loadData reading the
// tail the timeframe needs, and every enabled indicator computed. Goals, measured in one run: a
// ten-year file costs at most 1.2x a one-year file (only the tail is read), and a chart opens in
// under 5 ms.
//
// The ratio goal holds for minute timeframes. A D1 chart reads a fixed 600 x 96 fifteen-minute
// records, sized for round-the-clock markets: that is about twelve years of Vietnamese sessions, so
// the ten-year file is read whole and the ratio follows the files' lengths.

#include "analysis/indicatorfactory.h"
#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/symbol.h"
#include "net/symbolloader.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>

namespace {

constexpr int WEEKDAYS_PER_YEAR = 250;

// Vietnamese session minutes of the given number of weekdays, the last one today.
std::vector<Bar> sessionMinutes(int weekdays) {
    std::vector<QDate> days;
    for (QDate day = QDate::currentDate(); static_cast<int>(days.size()) < weekdays; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5) {
            days.push_back(day);
        }
    }
    std::vector<Bar> bars;
    bars.reserve(static_cast<size_t>(weekdays) * 260);
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        const int64_t ymd = it->year() * 10000 + it->month() * 100 + it->day();
        for (int minute = 9 * 60; minute <= 14 * 60 + 45; ++minute) {
            const int hhmm = (minute / 60) * 100 + minute % 60;
            if (hhmm > 1130 && hhmm < 1300) {
                continue;
            }
            const double price = 50.0 + 5.0 * std::sin(static_cast<double>(bars.size()) / 3000.0);
            bars.emplace_back(ymd, hhmm * 100, price, price + 0.1, price - 0.1, price + 0.02, 100 + minute);
        }
    }
    return bars;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::abort();
    }
}

// The app folder with "Y1" (one year of minutes) and "Y10" (ten years), written once per run.
struct LoaderSetup {
    LoaderSetup() {
        spdlog::set_level(spdlog::level::off);
        appData.mAppDocDir = mDir.path();
        appData.mServer = QStringLiteral("127.0.0.1:1"); // fresh files are never fetched; if they were, this fails fast
        installIndicatorFactory();
        installSymbolLoader();
        for (const auto &[name, years] : {std::pair{"Y1", 1}, std::pair{"Y10", 10}}) {
            const std::vector<Bar> minutes = sessionMinutes(years * WEEKDAYS_PER_YEAR);
            std::vector<Bar> quarters;
            for (const Bar &bar : minutes) {
                addBar2TnBarList(bar, 15, quarters, false);
            }
            writeFile(mDir.filePath(QString::fromLatin1(name)), serialize(minutes));
            writeFile(mDir.filePath(QString::fromLatin1(name) + QStringLiteral(".m15")), serialize(quarters));
        }
    }

    int mArgc = 1;
    char mName[16] = "bench_loader";
    char *mArgv[1] = {mName};
    QCoreApplication mApp{mArgc, mArgv};
    QTemporaryDir mDir;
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
