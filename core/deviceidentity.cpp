/*
 * Caches the platform device identifier in shared app data and renders a shortened form of it for
 * logs.
 */
#include "deviceidentity.h"

#include "appdata.h"
#include "logging.h"
#include "platform/deviceinfo.h"

namespace {

constexpr qsizetype SHOWN_CHARACTERS = 4;

} // namespace

QString getDeviceId() {
    // An empty cache asks the platform again on each call, so an earlier failure can later
    // succeed.
    if (appData.mDeviceID.isEmpty()) {
        const QString id = platformDeviceId();
        if (id.isEmpty()) {
            spdlog::error("failed to get device id");
        } else {
            appData.mDeviceID = id;
            spdlog::info("device id {}", shortDeviceId(id));
        }
    }
    return appData.mDeviceID;
}

QString shortDeviceId(const QString &id) {
    return printable(id.left(SHOWN_CHARACTERS)) + QStringLiteral("... (%1 characters)").arg(id.size());
}
