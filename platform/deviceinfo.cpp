/*
 * Answers the device queries from the platform unless a replacement function has been installed:
 * each answer first checks its own function-local query and calls it when set, and otherwise asks
 * QSysInfo, QNetworkInformation or QStandardPaths. The reachability backend is loaded on the first
 * call that needs it, and platformHasNetwork and watchNetworkChanges share that one instance. The
 * operating system name and the package platform are fixed when the program is built.
 */
#include "deviceinfo.h"

#include <QNetworkInformation>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// A function-local static, so the query exists on first use whatever the order of static
// initialisation.
std::function<QString()> &deviceIdQuery() {
    static std::function<QString()> query;
    return query;
}

std::function<bool()> &connectivityQuery() {
    static std::function<bool()> query;
    return query;
}

} // namespace

QString platformDeviceId() {
    if (deviceIdQuery()) {
        return deviceIdQuery()();
    }
    // machineUniqueId is empty when the platform has no identifier, and the Latin-1 conversion
    // keeps it empty.
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

void setDeviceIdQuery(std::function<QString()> query) {
    deviceIdQuery() = std::move(query);
}

bool platformHasNetwork() {
    if (connectivityQuery()) {
        return connectivityQuery()();
    }
    // Without a backend (no network manager on this machine) nothing is known, and refusing to
    // sign in on a guess would lock the user out.
    if (QNetworkInformation::instance() == nullptr &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return true;
    }
    // Only Disconnected counts as no network; Unknown, Local, Site and Online all report true.
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void setConnectivityQuery(std::function<bool()> query) {
    connectivityQuery() = std::move(query);
}

bool watchNetworkChanges(QObject *context, std::function<void(bool reachable)> onChange) {
    if (QNetworkInformation::instance() == nullptr &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        // Nothing is connected here, so the caller learns that no change will ever be reported.
        return false;
    }
    // Context is the receiver, so Qt drops the connection and the stored onChange when context is
    // destroyed.
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context,
                     [onChange = std::move(onChange)](QNetworkInformation::Reachability reachability) {
                         onChange(reachability != QNetworkInformation::Reachability::Disconnected);
                     });
    return true;
}

QString platformDocumentsDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString operatingSystemName() {
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    // Other systems report their kernel type, lowered to match the names above, so Linux gives
    // "linux".
    return QSysInfo::kernelType().toLower();
#endif
}

PackagePlatform packagePlatform() {
#if defined(Q_OS_ANDROID)
    return PackagePlatform::Android;
#elif defined(Q_OS_IOS)
    return PackagePlatform::Ios;
#else
    return PackagePlatform::Desktop;
#endif
}

QString platformPackageVersion() {
    // The string the build defines as TESSARO_VERSION.
    return QStringLiteral(TESSARO_VERSION);
}
