/*
 * Attaches a logging error handler to a task that nobody awaits, naming the work.
 */
#include "detached.h"

#include "core/logging.h"

void startDetached(QCoro::Task<> task, const QString &what) {
    task.then([] {}, [what](const std::exception &error) { spdlog::error("{}: {}", what, error.what()); });
}
