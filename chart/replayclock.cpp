/*
 * Runs one shared replay minute across every chart window of the page. start cuts a ReplayView for
 * each window at that minute; step, beat and the timer then move the clock to one chosen window's
 * next bar end, and moveTo feeds every open view up to it and repaints. The clock keeps minutes in
 * the non-world stamp, and world (isFx) symbols are converted on the way in with clockOf and on
 * the way out with stampOf. Windows are held through QPointer, so a closed window drops out of
 * windows() by itself. stop ends every view and, only when a replay had been running, writes the
 * held-back live minutes to their files.
 */
#include "replayclock.h"

#include "chart/chartsession.h"
#include "chart/chartwindow.h"
#include "chart/replayview.h"
#include "chart/viewport.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/replaystate.h"
#include "core/symbol.h"
#include "core/windowregistry.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int MS_PER_SECOND = 1000;

// The chart windows among the MDI controller's windows. With no controller the result is empty, so
// start then finds no bars and returns false.
std::vector<ChartWindow *> pageWindows() {
    std::vector<ChartWindow *> windows;
    if (appData.mMdiController == nullptr) {
        return windows;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        if (auto *chart = dynamic_cast<ChartWindow *>(window)) {
            windows.push_back(chart);
        }
    }
    return windows;
}

bool isWorld(ChartWindow &window) {
    return window.symbol()->isFx();
}

// The inverse of stampOf: a world symbol's stamp is shifted forward by FOREX_SHIFT_MINUTES, so
// converting a minute one way and back gives the same minute.
int64_t clockOf(int64_t stamp, bool world) {
    return world ? addMinutes(stamp, FOREX_SHIFT_MINUTES) : stamp;
}

} // namespace

int64_t stampOf(int64_t clock, bool world) {
    return world ? addMinutes(clock, -FOREX_SHIFT_MINUTES) : clock;
}

ReplayClock::ReplayClock(QObject *parent)
    : QObject(parent) {
    // Each timeout is one beat. When the smallest-timeframe window has no minute left, or there is
    // no such window, play stops itself.
    connect(&mTimer, &QTimer::timeout, this, [this] {
        if (!beat()) {
            setPlaying(false);
        }
    });
}

ReplayClock::~ReplayClock() {
    stop();
}

bool ReplayClock::start(ChartWindow &active, int64_t at) {
    try {
        // A running replay is ended first, so mWindows starts empty and no window keeps a view
        // from the earlier start.
        stop();
        // The minute is converted to the clock once and then back into each window's own stamp, so
        // world and other windows are cut at the same instant.
        const int64_t clock = clockOf(at, isWorld(active));
        for (ChartWindow *window : pageWindows()) {
            Symbol &live = *window->symbol();
            std::unique_ptr<ReplayView> view =
                ReplayView::cut(live, window->getTimeframe(), window->setting, stampOf(clock, live.isFx()), window,
                                &window->state);
            // A window with no bar at or before that minute gets no view and stays live.
            if (view) {
                window->beginReplay(std::move(view));
                mWindows.emplace_back(window);
            }
        }
        if (mWindows.empty()) {
            spdlog::info("replay: no window has bars at {}", at);
            return false;
        }
        mActive = &active;
        mNow = clock;
        mRunning = true;
        setReplayActive(true);
        spdlog::info("replay from {} in {} windows", clock, mWindows.size());
        Q_EMIT changed();
        return true;
    } catch (const std::exception &error) {
        spdlog::error("replay: starting at {}: {}", at, error.what());
        stop();
        return false;
    }
}

void ReplayClock::stop() {
    mTimer.stop();
    // This is read before the state is cleared, so a stop with no replay running (from start or
    // the destructor) neither saves nor emits.
    const bool wasRunning = mRunning;
    for (ChartWindow *window : windows()) {
        window->endReplay();
    }
    mWindows.clear();
    mActive.clear();
    mRunning = false;
    setReplayActive(false);
    if (!wasRunning) {
        return;
    }
    // The live minutes that came during the replay were held in memory: they go to the files now.
    for (Symbol *symbol : appData.symbols()) {
        if (symbol != nullptr && symbol->mToSave) {
            symbol->save2File();
        }
    }
    spdlog::info("replay ended");
    Q_EMIT changed();
}

void ReplayClock::join(ChartWindow &window) {
    // Cutting at mNow lines the joining window up with the others. A window already replaying is
    // skipped, and a failed cut leaves the window live without emitting.
    if (!mRunning || window.replay() != nullptr) {
        return;
    }
    Symbol &live = *window.symbol();
    std::unique_ptr<ReplayView> view =
        ReplayView::cut(live, window.getTimeframe(), window.setting, stampOf(mNow, live.isFx()), &window,
                        &window.state);
    if (view) {
        window.beginReplay(std::move(view));
        mWindows.emplace_back(&window);
        Q_EMIT changed();
    }
}

std::vector<ChartWindow *> ReplayClock::windows() const {
    std::vector<ChartWindow *> open;
    for (const QPointer<ChartWindow> &window : mWindows) {
        if (window && window->replay() != nullptr) {
            open.push_back(window.data());
        }
    }
    return open;
}

// The active window while it still replays, else the last open window of the replay. Null when
// none is left, and step then returns false.
ChartWindow *ReplayClock::leader() const {
    if (mActive && mActive->replay() != nullptr) {
        return mActive.data();
    }
    const std::vector<ChartWindow *> open = windows();
    return open.empty() ? nullptr : open.back();
}

ChartWindow *ReplayClock::smallestTimeframe() const {
    const std::vector<ChartWindow *> open = windows();
    // Ties keep the earliest window in mWindows, since min_element returns the first minimum. An
    // empty list gives null.
    const auto smallest = std::min_element(open.begin(), open.end(), [](ChartWindow *a, ChartWindow *b) {
        return a->replay()->timeframe() < b->replay()->timeframe();
    });
    return smallest == open.end() ? nullptr : *smallest;
}

bool ReplayClock::step() {
    return stepWith(leader());
}

bool ReplayClock::beat() {
    return stepWith(smallestTimeframe());
}

// The chosen window's next bar end becomes the clock, and every window advances to it in its own
// stamp. For example, stepping with a 5-minute chart moves a 60-minute chart only by five minutes,
// so its bar keeps forming. False when no replay runs, there is no window, the feed is used up, or
// an error is thrown.
bool ReplayClock::stepWith(ChartWindow *window) {
    if (!mRunning || window == nullptr) {
        return false;
    }
    try {
        const std::optional<int64_t> end = window->replay()->nextBarEnd();
        if (!end) {
            return false;
        }
        moveTo(clockOf(*end, isWorld(*window)));
        return true;
    } catch (const std::exception &error) {
        spdlog::error("replay: step: {}", error.what());
        return false;
    }
}

void ReplayClock::moveTo(int64_t clock) {
    mNow = clock;
    for (ChartWindow *window : windows()) {
        window->replay()->advanceTo(stampOf(clock, isWorld(*window)));
        window->refresh();
    }
    Q_EMIT changed();
}

void ReplayClock::setPlaying(bool play) {
    if (play && mRunning) {
        // At speed 5 the timer fires every 200 ms; at 30 the integer division gives 33 ms. A play
        // request with no replay running only stops the timer.
        mTimer.start(MS_PER_SECOND / mSpeed);
    } else {
        mTimer.stop();
    }
    Q_EMIT changed();
}

void ReplayClock::setSpeed(int barsPerSecond) {
    // Only REPLAY_SPEEDS are accepted, so mSpeed is never zero in the interval's division. A
    // running timer restarts with the new interval, and a paused one stays paused.
    if (std::find(REPLAY_SPEEDS.begin(), REPLAY_SPEEDS.end(), barsPerSecond) == REPLAY_SPEEDS.end()) {
        spdlog::error("replay: no speed {}", barsPerSecond);
        return;
    }
    mSpeed = barsPerSecond;
    if (mTimer.isActive()) {
        mTimer.start(MS_PER_SECOND / mSpeed);
    }
    Q_EMIT changed();
}

ReplayClock &replayClock() {
    // If the application deletes the clock, the QPointer becomes null and the next call makes a
    // new one.
    static QPointer<ReplayClock> clock;
    if (!clock) {
        clock = new ReplayClock(QCoreApplication::instance());
    }
    return *clock;
}

std::optional<int64_t> replayStartTime(const ChartWindow &window, std::optional<double> bodyX) {
    ChartSession &session = window.session();
    const std::vector<Bar> &bars = session.symbol().getDrawBars();
    if (bars.empty()) {
        return std::nullopt;
    }
    const auto last = static_cast<int64_t>(bars.size()) - 1;
    // The default bar is REPLAY_DEFAULT_BARS_BACK before the newest, but not before the first bar.
    int64_t index = std::max<int64_t>(0, last - REPLAY_DEFAULT_BARS_BACK);
    const QPointF tap = window.state.mTapPoint;
    // An explicit x, or else the tap point, picks the bar under it, clamped into range. A tap
    // point of exactly (0,0) counts as none.
    if (bodyX || !tap.isNull()) {
        session.resolveFirst();
        index = std::clamp<int64_t>(session.barAt(bodyX.value_or(tap.x())), 0, last);
    }
    // The newest bar has no next bar to end it, so the start is the later of its time and the
    // newest in-memory minute.
    if (index == last) {
        const std::vector<Bar> &minutes = session.symbol().mT1Bars;
        return minutes.empty() ? bars.back().mDateTime : std::max(bars.back().mDateTime, minutes.back().mDateTime);
    }
    // The minute before the next bar opens is the chosen bar's last minute: a next bar at 10:05
    // gives 10:04.
    return addMinutes(bars[static_cast<size_t>(index) + 1].mDateTime, -1);
}
