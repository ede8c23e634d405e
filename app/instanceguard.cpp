/*
 * Holds the guard port by listening on it for the object's whole life.
 */
#include "instanceguard.h"

bool InstanceGuard::acquire(quint16 port) {
    return mServer.listen(QHostAddress::LocalHost, port);
}
