#pragma once

// A file written a few seconds after it changed rather than at every change: a burst of live
// frames costs one write, not one per frame. The first change starts the wait and later ones ride
// along, so the file is never more than the delay behind memory. flushDelayedStores() writes every
// pending store at once; the lifecycle save and the quit call it, so nothing is lost.

#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds STORE_DELAY{3000};

class DelayedStore {
public:
    // The name is the file's, for the log; write puts the current state on disk.
    DelayedStore(QString name, std::function<void()> write);
    ~DelayedStore();

    DelayedStore(const DelayedStore &) = delete;
    DelayedStore &operator=(const DelayedStore &) = delete;

    // Notes a change; the file is written within STORE_DELAY (without an event loop, at the next
    // flush).
    void markChanged();

    // Writes now when a change is pending.
    void flush();

    [[nodiscard]] bool pending() const { return mPending; }

private:
    void startTimer();
    void dropIfMoved();

    QString mName;
    std::function<void()> mWrite;
    QPointer<QTimer> mTimer;
    QString mFolder; // the app folder the pending change belongs to
    bool mPending = false;
};

// Writes every store that has a change pending.
void flushDelayedStores();
