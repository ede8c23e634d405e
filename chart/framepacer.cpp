/*
 * Paces a stored callback: request() runs it at once when a whole frame has passed since the last
 * run, and otherwise arms one single-shot timer for the rest of the frame.
 */
#include "framepacer.h"

#include <spdlog/spdlog.h>

#include <exception>
#include <utility>

FramePacer::FramePacer(std::function<void()> run, std::chrono::milliseconds frame)
    : mRun(std::move(run))
    , mFrame(frame) {
    mPending.setSingleShot(true);
    mPending.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mPending, &QTimer::timeout, [this] { runNow(); });
}

void FramePacer::request() {
    if (mPending.isActive()) {
        return;
    }
    // Before any run the clock is invalid, so a whole frame counts as elapsed; with a 16 ms frame
    // and 5 ms since the last run, the timer waits 11 ms.
    const std::chrono::milliseconds since{mSinceRun.isValid() ? mSinceRun.elapsed() : mFrame.count()};
    if (since >= mFrame) {
        runNow();
    } else {
        mPending.start(mFrame - since);
    }
}

void FramePacer::runNow() {
    mSinceRun.start();
    try {
        mRun();
    } catch (const std::exception &error) {
        spdlog::error("paced repaint: {}", error.what());
    }
}
