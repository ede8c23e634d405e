#pragma once

// The one clock of a bar replay. Every chart window of the page shows its symbol as it was at the
// clock's minute, each in its own timeframe: a step moves the clock to the end of the active
// window's next bar, playing moves it bar by bar of the smallest timeframe shown, and world
// symbols follow it FOREX_SHIFT_MINUTES behind. While it runs replayActive() is set; its end
// gives every window back its live chart and writes the live minutes held back meanwhile.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ChartWindow;

// The speeds offered: bars of the smallest timeframe shown per second.
inline constexpr std::array<int, 5> REPLAY_SPEEDS{1, 2, 5, 10, 30};

// Bars before the newest where a replay starts when no bar is chosen.
inline constexpr int64_t REPLAY_DEFAULT_BARS_BACK = 100;

class ReplayClock : public QObject {
    Q_OBJECT

public:
    explicit ReplayClock(QObject *parent = nullptr);
    ~ReplayClock() override;

    ReplayClock(const ReplayClock &) = delete;
    ReplayClock &operator=(const ReplayClock &) = delete;

    // Replays every window from the minute `at` of the active window's own stamp (a running
    // replay starts over); false (logged) when no window has bars at that time.
    bool start(ChartWindow &active, int64_t at);

    // Back to live: every window shows its live chart, with the minutes that came meanwhile.
    void stop();

    // A window that loaded another symbol or timeframe (or opened) while the replay runs takes
    // part in it from the clock's minute; nothing when none runs or the window is in it.
    void join(ChartWindow &window);

    // One bar of the active window's timeframe; false once every minute has been shown.
    bool step();

    // One bar of the smallest timeframe shown: what playing does at each beat.
    bool beat();

    void setPlaying(bool playing);

    [[nodiscard]] bool playing() const { return mTimer.isActive(); }

    // One of REPLAY_SPEEDS; another value is refused (logged).
    void setSpeed(int barsPerSecond);

    [[nodiscard]] int speed() const { return mSpeed; }

    [[nodiscard]] bool running() const { return mRunning; }

    // The clock's minute, in the Vietnamese stamp.
    [[nodiscard]] int64_t now() const { return mNow; }

    // The windows in the replay that are still open.
    [[nodiscard]] std::vector<ChartWindow *> windows() const;

Q_SIGNALS:
    // The clock moved, started, stopped, played or paused.
    void changed();

private:
    void moveTo(int64_t clock);
    [[nodiscard]] ChartWindow *leader() const;
    [[nodiscard]] ChartWindow *smallestTimeframe() const;
    bool stepWith(ChartWindow *window);

    std::vector<QPointer<ChartWindow>> mWindows;
    QPointer<ChartWindow> mActive;
    QTimer mTimer;
    int mSpeed = REPLAY_SPEEDS.front();
    int64_t mNow = 0;
    bool mRunning = false;
};

// The program's replay clock, made on first use and owned by the application.
ReplayClock &replayClock();

// The minute a replay of the window starts from: the end of the bar under bodyX, else of the
// crosshair's bar, else of the bar REPLAY_DEFAULT_BARS_BACK before the newest; in the window's
// own stamp. No value when the chart has no bars.
std::optional<int64_t> replayStartTime(const ChartWindow &window, std::optional<double> bodyX = std::nullopt);

// The clock's minute as the window's symbol stamps it (world symbols FOREX_SHIFT_MINUTES behind).
int64_t stampOf(int64_t clock, bool world);
