#include "childprocess.h"

#include <QProcess>

#include <spdlog/spdlog.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

void endWithParent(QProcess &process) {
#ifdef Q_OS_LINUX
    const pid_t parent = getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) {
            _exit(1);
        }
    });
#else
    (void)process;
    spdlog::info("a helper started here outlives this program if it is killed");
#endif
}
