// The built program as a user runs it, against the development server over loopback.
//
// StartToFirstChart: from starting the process to the log line of the first painted chart of
// VN30F1M, with its history already on disk and no server to wait for (the program is pointed at a
// closed port). Goal: under 300 ms.
//
// IdleCpu: the program with 1, 4, 16 and 32 chart windows and live bars every second, left alone
// for twenty seconds after it settled; the counter is the processor time it used in percent of one
// core. Goal: each window past the first at most 0.2 % (32 windows under 7 %).
//
// BurstCpu: eight 400 x 450 windows against the server in burst mode at 100, 500, 1,000 and 5,000
// lines a second, over ten seconds: processor time in percent of one core, and the share of Qt's
// pooled threads. Goal: under half a core at 1,000 lines a second.
// WatchlistCpu: the program with its stored window and live bars every second, left alone as
// IdleCpu is, once without a watchlist and once with one of 100 names in the open panel (as many
// as the symbol limit allows kept live, the others not live). The counter above_percent is what
// the watchlist adds, in percent of one core. Goal: under 1 %.
//
// All run offscreen (QT_QPA_PLATFORM=offscreen unless set otherwise).

#include "../tests/app/instanceport.h"
#include "../tests/server/serverharness.h"
#include "platform/childprocess.h"
#include "platform/formfactor.h"
#include "server/symboluniverse.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int SETTLE_MS = 5000;
constexpr int IDLE_MS = 20000;
constexpr int BURST_MS = 10000;

QTemporaryDir &workDir() {
    static QTemporaryDir dir;
    return dir;
}

QString dataDir() {
    return workDir().filePath(QStringLiteral("app"));
}

QString settingsPath() {
    return workDir().filePath(QStringLiteral("settings.ini"));
}

QString logText() {
    QFile file(dataDir() + QStringLiteral("/tessaro.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void startProgram(QProcess &program, quint16 port) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    program.setProcessEnvironment(environment);
    endWithParent(program);
    // A guard port of its own: the user's copy may hold the default one.
    program.start(QStringLiteral(TESSARO_BINARY),
                  {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--data-dir"),
                   dataDir(), QStringLiteral("--settings"), settingsPath(), QStringLiteral("--instance-port"),
                   QString::number(freeInstancePort())});
    program.waitForStarted(WAIT_MS);
}

void stopProgram(QProcess &program) {
    program.terminate();
    if (!program.waitForFinished(WAIT_MS)) {
        program.kill();
        program.waitForFinished(WAIT_MS);
    }
}

bool waitForLog(const char *text, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!logText().contains(QLatin1String(text))) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QThread::usleep(500);
    }
    return true;
}

// One run against the server leaves VN30F1M's history on disk and a stored default window.
bool prepareHistory(const ServerProcess &server) {
    QFile settings(settingsPath());
    if (!settings.open(QIODevice::WriteOnly)) {
        return false;
    }
    settings.write("[General]\nuserId=1\n");
    settings.close();
    QProcess program;
    startProgram(program, server.port());
    const bool ok = waitForLog("VN30F1M received bars", WAIT_MS);
    stopProgram(program);
    return ok && QFile::exists(dataDir() + QStringLiteral("/VN30F1M"));
}

// The stored default window, count times over in four timeframes: 400 x 450 windows tiling a
// 1600 x 900 page, from the ninth on lying over the first eight.
void storeWindows(int count) {
    QSettings store(settingsPath(), QSettings::IniFormat);
    const auto windows = nlohmann::json::parse(store.value(QStringLiteral("chartWindows")).toString().toStdString());
    auto window = nlohmann::ordered_json::parse(windows.at("0").get<std::string>());
    nlohmann::ordered_json all;
    const std::array<const char *, 4> timeframes = {"D1", "m15", "H1", "m1"};
    for (int i = 0; i < count; ++i) {
        window["tf"] = timeframes[static_cast<size_t>(i) % timeframes.size()];
        window["isMaster"] = i == 0;
        window["x"] = (i % 4) * 400.0;
        window["y"] = (i / 4 % 2) * 450.0;
        window["currentWidth"] = 400.0;
        window["currentHeight"] = 450.0;
        all[std::to_string(i)] = window.dump();
    }
    store.setValue(QStringLiteral("chartWindows"), QString::fromStdString(all.dump()));
}

ServerProcess &server() {
    static ServerProcess process;
    return process;
}

void BM_StartToFirstChart(benchmark::State &state) {
    for (auto _ : state) {
        QFile::remove(dataDir() + QStringLiteral("/tessaro.log"));
        QProcess program;
        QElapsedTimer timer;
        timer.start();
        startProgram(program, 1);
        const bool painted = waitForLog("first chart painted: VN30F1M", WAIT_MS);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        stopProgram(program);
        if (!painted) {
            state.SkipWithError("no chart was painted");
            break;
        }
    }
}

BENCHMARK(BM_StartToFirstChart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// User and system time in clock ticks from a stat file of /proc: a process's or one thread's.
double statTicks(const QString &path) {
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toDouble() + fields[12].toDouble() : 0;
}

double cpuTicks(qint64 pid) {
    return statTicks(QStringLiteral("/proc/%1/stat").arg(pid));
}

void BM_IdleCpu(benchmark::State &state) {
    storeWindows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile::remove(dataDir() + QStringLiteral("/tessaro.log"));
        QProcess program;
        startProgram(program, server().port());
        QThread::msleep(SETTLE_MS);
        const double before = cpuTicks(program.processId());
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(IDLE_MS);
        const double used = (cpuTicks(program.processId()) - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        const QString log = logText();
        stopProgram(program);
        state.counters["cpu_percent"] = 100.0 * used / seconds;
        state.counters["windows"] = static_cast<double>(log.count(QStringLiteral("info  window VN30F1M")));
    }
}

BENCHMARK(BM_IdleCpu)->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kSecond)->Iterations(1);

// User and system time, in clock ticks, of the process's threads that Qt's thread pool runs.
double pooledTicks(qint64 pid) {
    double ticks = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().contains("pooled")) {
            ticks += statTicks(tasks.filePath(task + QStringLiteral("/stat")));
        }
    }
    return ticks;
}

// Eight 400 x 450 windows on a 1600 x 900 page while the server sends a burst of bar lines a
// second, spread over the subscribed symbols: the processor time of the program in percent of one
// core, and the part of it spent in Qt's pooled threads.
void BM_BurstCpu(benchmark::State &state) {
    storeWindows(8);
    ServerProcess burst;
    if (!burst.start({QStringLiteral("--demo"), QStringLiteral("--days"), QStringLiteral("365"),
                      QStringLiteral("--burst"), QString::number(state.range(0))},
                     server().dataDir())) {
        state.SkipWithError("the burst server did not start");
        return;
    }
    for (auto _ : state) {
        QFile::remove(dataDir() + QStringLiteral("/tessaro.log"));
        QProcess program;
        startProgram(program, burst.port());
        QThread::msleep(SETTLE_MS);
        const double before = cpuTicks(program.processId());
        const double pooledBefore = pooledTicks(program.processId());
        QElapsedTimer timer;
        timer.start();
        QThread::msleep(BURST_MS);
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        const double used = (cpuTicks(program.processId()) - before) / tick;
        const double pooled = (pooledTicks(program.processId()) - pooledBefore) / tick;
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        stopProgram(program);
        state.counters["cpu_percent"] = 100.0 * used / seconds;
        state.counters["pooled_percent"] = 100.0 * pooled / seconds;
    }
}

BENCHMARK(BM_BurstCpu)->Arg(100)->Arg(500)->Arg(1000)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1);

constexpr int WATCHLIST_NAMES = 100;

// The server's symbols first, so the names kept live are real ones, then names of no symbol the
// server knows, which stay not live as the rows past the limit do.
QStringList hundredNames() {
    QStringList names;
    for (const SymbolSpec &spec :
         makeUniverse(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLongLong())) {
        if (names.size() < WATCHLIST_NAMES && spec.mName != QLatin1String("VN30F1M")) {
            names << spec.mName;
        }
    }
    for (int i = 0; names.size() < WATCHLIST_NAMES; ++i) {
        names << QStringLiteral("ZZ%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    return names;
}

void storeWatchlist(const QStringList &names) {
    QSettings store(settingsPath(), QSettings::IniFormat);
    store.setValue(QStringLiteral("watchlist"), names);
    store.setValue(QStringLiteral("watchlistPanel"), !names.isEmpty());
}

// The processor time of one run, in percent of one core, from the time every kept symbol's history
// block arrived (the loads of the start are not what a watchlist costs while it is open).
double settledPercent(int blocks) {
    QFile::remove(dataDir() + QStringLiteral("/tessaro.log"));
    QProcess program;
    startProgram(program, server().port());
    QElapsedTimer waited;
    waited.start();
    while (logText().count(QStringLiteral(" received bars: ")) < blocks && waited.elapsed() < 20 * WAIT_MS) {
        QThread::msleep(200);
    }
    QThread::msleep(SETTLE_MS);
    const double before = cpuTicks(program.processId());
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(IDLE_MS);
    const double used = (cpuTicks(program.processId()) - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    stopProgram(program);
    return 100.0 * used / seconds;
}

void BM_WatchlistCpu(benchmark::State &state) {
    for (auto _ : state) {
        storeWatchlist({});
        const double without = settledPercent(1);
        storeWatchlist(hundredNames());
        const double with = settledPercent(MAXSYMS());
        const QString log = logText();
        storeWatchlist({});
        state.counters["without_percent"] = without;
        state.counters["with_percent"] = with;
        state.counters["above_percent"] = with - without;
        state.counters["kept_live"] = static_cast<double>(log.count(QStringLiteral("kept live for watchlist")));
    }
}

BENCHMARK(BM_WatchlistCpu)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!workDir().isValid() ||
        !server().start({QStringLiteral("--demo"), QStringLiteral("--days"), QStringLiteral("365")}) ||
        !prepareHistory(server())) {
        std::fputs("bench_program: the server or the first run failed\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
