#include "deviceinfo.h"

#include <QStandardPaths>
#include <QSysInfo>

namespace {

std::function<QString()> &deviceIdQuery() {
    static std::function<QString()> query;
    return query;
}

} // namespace

QString platformDeviceId() {
    if (deviceIdQuery()) {
        return deviceIdQuery()();
    }
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

void setDeviceIdQuery(std::function<QString()> query) {
    deviceIdQuery() = std::move(query);
}

QString platformDocumentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
