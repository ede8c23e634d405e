// The levels of a chart opened on a symbol with one year of history files: a new level finder
// fills its eleven series from the files' tails (2000 minutes, every stored quarter of an hour of
// the year) and computes the levels of the chart's timeframe. Goal: under 2 ms, so that a chart
// with levels still opens within the window-open goal. A call without a new minute, which every
// live tick makes, returns the cached levels.

#include "analysis/symlevels.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/windowregistry.h"
#include "historyfiles.h"

#include <benchmark/benchmark.h>

namespace {

// One chart window on the symbol, as the window manager lists it.
class OneWindow
    : public SymbolWindow
    , public WindowRegistry {
public:
    explicit OneWindow(const QString &name, int tf)
        : mSymbol(name)
        , mTF(tf) {
        mSymbol.mWindow = this;
    }

    Symbol *symbol() override { return &mSymbol; }

    [[nodiscard]] int windowTF() const override { return mTF; }

    [[nodiscard]] QPointF tapPoint() const override { return {}; }

    void setTapPoint(QPointF /*point*/) override {}

    [[nodiscard]] BarDrawSize barDrawSize() const override { return zoomPreset(1); }

    [[nodiscard]] bool useAllPatterns() const override { return true; }

    [[nodiscard]] bool patternOn(const QString & /*code*/) const override { return true; }

    [[nodiscard]] int64_t lastUserActionTick() const override { return 0; }

    void setStatusText(const QString & /*text*/) override {}

    void setLoading(bool /*loading*/) override {}

    void redraw() override {}

    [[nodiscard]] std::vector<SymbolWindow *> windows() const override { return {const_cast<OneWindow *>(this)}; }

    Symbol mSymbol;
    int mTF;
};

struct LevelsSetup : BenchAppFolder {
    LevelsSetup() { writeYears(QDir(mDir.path()), QStringLiteral("Y1"), 1); }
};

LevelsSetup &setup() {
    static LevelsSetup instance;
    return instance;
}

// A window of tf minutes whose symbol holds the file's last 600 minutes, as a chart does.
std::unique_ptr<OneWindow> openWindow(int tf) {
    auto window = std::make_unique<OneWindow>(QStringLiteral("Y1"), tf);
    const std::vector<Bar> minutes = sessionMinutes(3);
    window->mSymbol.mT1Bars.assign(minutes.end() - 600, minutes.end());
    window->mSymbol.mTnBars = window->mSymbol.mT1Bars;
    appData.mMdiController = window.get();
    return window;
}

void BM_firstLevels(benchmark::State &state) {
    setup();
    const int tf = static_cast<int>(state.range(0));
    const std::unique_ptr<OneWindow> window = openWindow(tf);
    size_t levels = 0;
    for (auto _ : state) {
        SymLevels finder(QStringLiteral("Y1"));
        if (finder.loadData() != LEVELS_TOOK_BARS) {
            state.SkipWithError("loadData did not read the files");
            break;
        }
        const std::vector<double> found = finder.getLevels(tf);
        benchmark::DoNotOptimize(found.data());
        levels = found.size();
    }
    appData.mMdiController = nullptr;
    if (levels == 0) {
        state.SkipWithError("no levels");
    }
    state.counters["levels"] = static_cast<double>(levels);
}

void BM_cachedLevels(benchmark::State &state) {
    setup();
    const std::unique_ptr<OneWindow> window = openWindow(15);
    SymLevels finder(QStringLiteral("Y1"));
    finder.getLevels(15);
    for (auto _ : state) {
        const std::vector<double> found = finder.getLevels(15);
        benchmark::DoNotOptimize(found.data());
    }
    appData.mMdiController = nullptr;
}

} // namespace

BENCHMARK(BM_firstLevels)->Arg(1)->Arg(15)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cachedLevels)->Unit(benchmark::kMicrosecond);
