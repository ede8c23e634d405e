// A stand-in for a test process that dies without cleaning up: it starts the development server
// through the harness, prints the server's process id and port, and runs until it is killed, so
// that nothing but its death can end the server.

#include "serverharness.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    ServerProcess server;
    if (!server.start()) {
        std::fputs("serverowner: the server did not start\n", stderr);
        return 1;
    }
    std::printf("%lld %u\n", static_cast<long long>(server.processId()), static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
