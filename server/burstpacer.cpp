/*
 * Turns elapsed milliseconds into a target line count and hands out the part not yet given.
 */
#include "burstpacer.h"

BurstPacer::BurstPacer(int64_t linesPerSecond)
    : mRate(linesPerSecond) {
    mElapsed.start();
}

int64_t BurstPacer::due() {
    const int64_t target = mElapsed.elapsed() * mRate / 1000;
    // At rate 50 after 1.2 s idle, the target is 60 and the count is capped at 50.
    if (target - mSent > mRate) {
        mSent = target - mRate;
    }
    const int64_t count = target - mSent;
    mSent = target;
    return count;
}
