#pragma once

// Runs a repaint request at most once per display frame. The first request after a quiet frame
// runs at once, so a lone live line is painted without delay; the requests that follow within
// the frame are folded into one run at its end. A burst of live lines then costs each window one
// repaint a frame instead of one per line.

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

class FramePacer {
public:
    static constexpr std::chrono::milliseconds DISPLAY_FRAME{16}; // a frame at 60 Hz

    explicit FramePacer(std::function<void()> run, std::chrono::milliseconds frame = DISPLAY_FRAME);

    void request();

private:
    void runNow();

    std::function<void()> mRun;
    std::chrono::milliseconds mFrame;
    QElapsedTimer mSinceRun;
    QTimer mPending;
};
