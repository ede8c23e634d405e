/*
 * Runs a save at once or arms a single-shot timer for it, so one symbol writes at most once per
 * interval; wrote() restarts the clock after every write.
 */
#include "savecoalescer.h"

std::chrono::milliseconds &historySaveInterval() {
    static std::chrono::milliseconds interval = HISTORY_SAVE_INTERVAL;
    return interval;
}

SaveCoalescer::SaveCoalescer(std::function<void()> save)
    : mSave(std::move(save)) {
    mTimer.setSingleShot(true);
    QObject::connect(&mTimer, &QTimer::timeout, [this] { mSave(); });
}

void SaveCoalescer::request() {
    if (mTimer.isActive()) {
        return;
    }
    const qint64 interval = historySaveInterval().count();
    // Before the first write the elapsed time counts as a full interval, so the first request
    // saves at once; an interval of 0 always saves at once.
    const qint64 since = mSinceWrite.isValid() ? mSinceWrite.elapsed() : interval;
    if (since >= interval) {
        mSave();
        return;
    }
    mTimer.start(static_cast<int>(interval - since));
}

void SaveCoalescer::wrote() {
    mTimer.stop();
    mSinceWrite.start();
}
