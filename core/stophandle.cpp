/*
 * Flags the handle as complete and emits completed only on the first call.
 */
#include "stophandle.h"

void StopHandle::complete() {
    if (mCompleted) {
        return;
    }
    mCompleted = true;
    Q_EMIT completed();
}
