/*
 * Holds the replay flag in one function-local static that both functions share.
 */
#include "replaystate.h"

namespace {

bool &activeFlag() {
    static bool active = false;
    return active;
}

} // namespace

bool replayActive() {
    return activeFlag();
}

void setReplayActive(bool active) {
    activeFlag() = active;
}
