#pragma once

// One copy of the program per desktop: the first copy holds a loopback port for its whole life;
// a second copy fails to bind it and ends. The port is the default one unless the command line
// names another (tests do, so that they run beside the user's own copy).

#include <QTcpServer>

inline constexpr quint16 INSTANCE_GUARD_PORT = 56789;

class InstanceGuard {
public:
    // Binds 127.0.0.1:port; false when another process holds it. Incoming connections are never
    // accepted: the socket only marks that a copy runs.
    bool acquire(quint16 port);

private:
    QTcpServer mServer;
};
