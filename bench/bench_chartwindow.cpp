// Opening a chart window offscreen for a symbol whose one-year history is on disk: the window with
// its header, body and Symbol, the indicator restore, the load of the files' tail with the enabled
// indicators, and the first paint of the whole window (forced with QWidget::grab). Goals: under
// 20 ms per opening, in m5 and D1; under 20 MB of memory added by one open window holding 1,200
// bars with all sixteen indicators enabled.
//
// The windows are opened with the default indicators at 500 x 300 (a new window's size) and at
// 1400 x 850. The memory is the growth of the resident set over ten m1 windows paged once to
// 1,200 bars, divided by ten; the heap gives back its unused pages before each reading. One
// window is opened and closed first, so that what the first window of a run pays once (fonts,
// styles, the paint buffers of the host) is not counted.

#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "chart/chartwindow.h"
#include "core/appdata.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "historyfiles.h"
#include "net/symbolloader.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QString NAME = QStringLiteral("Y1");
constexpr int WINDOWS = 10;
constexpr double MB = 1024.0 * 1024.0;

// The program's start-up as far as a chart window needs it, an app folder with the one-year files,
// and a host page for the windows. It lives in main, between the application and its end.
struct WindowSetup {
    WindowSetup() {
        spdlog::set_level(spdlog::level::off);
        appData.mAppDocDir = mDir.path();
        appData.mServer = QStringLiteral("127.0.0.1:1"); // fresh files are never fetched; if they were, this fails fast
        appData.mSymsName = {NAME};                      // the painter paints only once the symbol list is known
        installIndicatorFactory();
        installSymbolLoader();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        if (const std::optional<ChartFonts> fonts = loadChartFonts()) {
            QFont font = QApplication::font();
            font.setFamily(fonts->text);
            QApplication::setFont(font);
        }
        writeYears(QDir(mDir.path()), NAME, 1);
        mHost.resize(1600, 1000);
        mHost.show();
    }

    QTemporaryDir mDir;
    QWidget mHost;
};

WindowSetup *theSetup = nullptr; // set by main

// Serves the event loop until the condition holds; false after five seconds.
template <typename Condition>
bool serveUntil(Condition done) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// A window on the host, once its history has loaded; null when it did not load.
std::unique_ptr<ChartWindow> openWindow(const ChartWindowSetting &setting) {
    auto window = std::make_unique<ChartWindow>(setting, &theSetup->mHost);
    window->show();
    if (!serveUntil([&] { return !window->mLoading && !window->symbol()->mT1Bars.empty(); })) {
        return nullptr;
    }
    return window;
}

// Ends the window's update loop, as a switch to another symbol does, so that no loop outlives its
// window, and lets the loop finish.
void closeWindow(std::unique_ptr<ChartWindow> window) {
    if (window && window->symbol()->mUpdaterScheduler) {
        window->symbol()->mUpdaterScheduler->complete();
    }
    window.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ChartWindowSetting settingOf(const QString &tf, int width, int height) {
    ChartWindowSetting setting;
    setting.sym = NAME;
    setting.tf = tf;
    setting.x = 20;
    setting.y = 20;
    setting.currentWidth = width;
    setting.currentHeight = height;
    return setting;
}

// Resident set size of this process in bytes, after the heap gave back what it holds unused.
double residentBytes() {
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0.0;
    }
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0.0;
}

// Time from the window's creation to the end of its first paint.
void BM_openWindow(benchmark::State &state) {
    const QString tf = state.range(0) == 5 ? QStringLiteral("m5") : QStringLiteral("D1");
    const ChartWindowSetting setting =
        settingOf(tf, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    size_t bars = 0;
    for (auto _ : state) {
        std::unique_ptr<ChartWindow> window = openWindow(setting);
        if (!window) {
            state.SkipWithError("the history did not load");
            break;
        }
        const QPixmap painted = window->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        state.PauseTiming();
        bars = window->symbol()->getDrawBars().size();
        closeWindow(std::move(window));
        state.ResumeTiming();
    }
    state.counters["bars"] = static_cast<double>(bars);
    state.SetLabel(QStringLiteral("%1 %2x%3").arg(tf).arg(state.range(1)).arg(state.range(2)).toStdString());
}

// Memory added per window: ten windows in m1, each paged once to 1,200 bars, every indicator on.
void BM_windowMemory(benchmark::State &state) {
    ChartWindowSetting setting = settingOf(QStringLiteral("m1"), 800, 500);
    {
        Symbol model(NAME);
        for (Indicator *indicator : indicatorsOf(model.mIndicators)) {
            indicator->mEnabled = true;
        }
        setting.idc = getIdcSetting(model.mIndicators);
    }
    closeWindow(openWindow(setting));
    for (auto _ : state) {
        const double before = residentBytes();
        std::vector<std::unique_ptr<ChartWindow>> windows;
        size_t bars = 0;
        int64_t enabled = 0;
        for (int i = 0; i < WINDOWS; ++i) {
            std::unique_ptr<ChartWindow> window = openWindow(setting);
            if (!window || !QCoro::waitFor(loadMoreData(*window->symbol()))) {
                state.SkipWithError("the history did not load");
                return;
            }
            bars = window->symbol()->getDrawBars().size();
            const std::vector<Indicator *> indicators = indicatorsOf(window->symbol()->mIndicators);
            enabled = std::count_if(indicators.begin(), indicators.end(),
                                    [](const Indicator *indicator) { return indicator->mEnabled; });
            benchmark::DoNotOptimize(window->grab().cacheKey());
            windows.push_back(std::move(window));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double after = residentBytes();
        state.counters["MB_per_window"] = (after - before) / WINDOWS / MB;
        state.counters["bars"] = static_cast<double>(bars);
        state.counters["indicators"] = static_cast<double>(enabled);
        for (std::unique_ptr<ChartWindow> &window : windows) {
            closeWindow(std::move(window));
        }
    }
}

BENCHMARK(BM_openWindow)
    ->ArgsProduct({{5, 1440}, {500}, {300}})
    ->Args({5, 1400, 850})
    ->Args({1440, 1400, 850})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_windowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The application outlives every window and is gone before the program's static objects (the
// font database among them) are.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    WindowSetup windows;
    theSetup = &windows;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
