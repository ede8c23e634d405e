#pragma once

// Paces a steady number of lines a second off a coarse timer: each tick asks how many lines are
// due since the start, so a late tick sends more and the rate holds on average.

#include <QElapsedTimer>

#include <cstdint>

class BurstPacer {
public:
    explicit BurstPacer(int64_t linesPerSecond);

    // Lines due since the last call; after a stall at most one second's worth, so a server that was
    // held up does not answer with a flood far above its rate.
    int64_t due();

private:
    int64_t mRate;
    int64_t mSent = 0;
    QElapsedTimer mElapsed;
};
