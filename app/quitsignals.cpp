#include "quitsignals.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gWakeFds[2] = {-1, -1};

// Only async-signal-safe calls here: one byte into the socket the event loop watches.
extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gWakeFds[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals() {
    if (gWakeFds[0] >= 0) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gWakeFds) != 0) {
        spdlog::error("termination signals: no socket pair; they end the program at once");
        return;
    }
    auto *notifier = new QSocketNotifier(gWakeFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gWakeFds[1], &byte, 1);
        spdlog::info("termination signal: closing");
        // Not quit(): it asks every window to close first, and a message box without an escape
        // button refuses, which would cancel the quit.
        QCoreApplication::exit(0);
    });

    struct sigaction action {};

    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
