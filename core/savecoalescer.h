#pragma once

// Keeps one symbol's history writes to at most one per interval: live minutes can arrive many to a
// second (a burst, the catch-up after a reconnect), and each write costs the main thread a read and
// a write of both files. What arrives meanwhile is written when the interval is over; until then it
// is not acknowledged as saved (the symbol's mToSave stays set), so the files keep every crash
// guarantee of an append: what a save reported as written is on disk.

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds HISTORY_SAVE_INTERVAL{1000};

// The shortest time between two writes of one symbol's history, HISTORY_SAVE_INTERVAL unless a test
// sets 0 to write every time.
std::chrono::milliseconds &historySaveInterval();

class SaveCoalescer {
public:
    explicit SaveCoalescer(std::function<void()> save);

    // Saves now when the last write is an interval old, else once it is; at most one save waits.
    void request();

    // A write was made, by request() or by a direct save: the interval starts again, and nothing
    // waits any more, since the write took everything there was.
    void wrote();

    // A save is waiting for the interval to end.
    [[nodiscard]] bool pending() const { return mTimer.isActive(); }

private:
    std::function<void()> mSave;
    QTimer mTimer;
    QElapsedTimer mSinceWrite; // not started before the first write
};
