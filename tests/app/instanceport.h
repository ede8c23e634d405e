#pragma once

// A copy of the program started by a test guards a port of its own, so that the test runs while
// the user's copy (or another test's) holds the default one.

#include <QTcpServer>

// A loopback port that was free a moment ago; 0 when none could be had.
inline quint16 freeInstancePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
