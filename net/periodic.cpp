/*
 * Runs an asynchronous callback again and again on the event loop until a shared StopHandle is
 * completed, the live connection closes, or a late pass fails. periodic creates the handle and
 * detaches runLoop, which calls runPass once per interval and completes the handle whenever it
 * stops.
 */
#include "periodic.h"

#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace {

// Passes 0, 1 and 2 may fail and the loop goes on; a failure after that ends it.
constexpr int LAST_FORGIVEN_PASS = 2;

// A thrown exception becomes a failed pass, so the loop alone decides whether a failure ends it.
QCoro::Task<bool> runPass(PeriodicCallback callback, int pass) {
    try {
        co_return co_await callback(pass);
    } catch (const std::exception &error) {
        spdlog::error("periodic pass {}: {}", pass, error.what());
        co_return false;
    }
}

QCoro::Task<> runLoop(std::shared_ptr<StopHandle> handle, std::chrono::milliseconds interval,
                      PeriodicCallback callback) {
    // The caller gets the handle before the first pass runs.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    for (int pass = 0; !handle->isCompleted() && appData.isConnected(); ++pass) {
        if (!co_await runPass(callback, pass)) {
            spdlog::error("periodic pass {} failed", pass);
            // With LAST_FORGIVEN_PASS at 2, a failure in pass 2 is only logged, while a failure in
            // pass 3 ends the loop.
            if (pass > LAST_FORGIVEN_PASS) {
                break;
            }
        }
        if (!handle->isCompleted()) {
            // Wakes when the interval has passed, or at once when someone completes the handle.
            co_await qCoro(handle.get(), &StopHandle::completed, interval);
        }
    }
    handle->complete();
}

} // namespace

std::shared_ptr<StopHandle> periodic(std::chrono::milliseconds interval, PeriodicCallback callback) {
    auto handle = std::make_shared<StopHandle>();
    startDetached(runLoop(handle, interval, std::move(callback)), QStringLiteral("periodic"));
    return handle;
}
