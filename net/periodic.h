#pragma once

// A cancellable repeating job: the update command a symbol re-sends until the server starts its
// stream.

#include "core/stophandle.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// One pass of the job, given the pass number (0, 1, ...); false or an exception means it failed.
using PeriodicCallback = std::function<QCoro::Task<bool>(int pass)>;

// Runs the callback every interval, from the next turn of the event loop, while the handle is not
// completed and the live connection is open. A failure from the fourth pass on ends the loop. The
// loop completes the handle when it ends, so a completed handle means that no loop runs.
std::shared_ptr<StopHandle> periodic(std::chrono::milliseconds interval, PeriodicCallback callback);
