#pragma once

// Every process a test starts ends with the test process, also when the test aborts or is killed:
// a development server or a program left running would hold its port and folder, and a later run
// would meet it.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Call before process.start(). The kernel sends the child SIGKILL when the thread that started it
// ends, so start children from the main thread. The check of the parent closes the window in which
// the test died between the fork and the request.
inline void endWithTestProcess(QProcess &process) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(127);
        }
    });
}
