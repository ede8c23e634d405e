#pragma once

// The platform's answers about this device. Tests install their own query to reach the paths a
// real desktop never takes (an empty identifier, say).

#include <QString>

class QObject;

#include <functional>

// The platform's identifier of this machine; empty when it has none.
QString platformDeviceId();

// Replaces the identifier query; an empty function restores the platform's.
void setDeviceIdQuery(std::function<QString()> query);

// Whether the platform reports a network; true when it cannot tell.
bool platformHasNetwork();

// Replaces the connectivity query; an empty function restores the platform's.
void setConnectivityQuery(std::function<bool()> query);

// Calls onChange with the new reachability (true unless the platform reports no network at all)
// whenever the platform's network changes, for as long as context lives. False when the platform
// cannot report changes (no network backend on this machine).
bool watchNetworkChanges(QObject *context, std::function<void(bool reachable)> onChange);

// The user's documents folder.
QString platformDocumentsDir();

// The operating system's name in lower case, as the protected-file cipher derives its vector from
// it: "linux", "windows", "macos", "android" or "ios".
QString operatingSystemName();

// Which store the installed package comes from; the version lines of the configuration and the
// upgrade pages are chosen by it. It follows the operating system, not the form factor: a desktop
// running the phone form factor still runs the desktop package.
enum class PackagePlatform { Android, Ios, Desktop };

PackagePlatform packagePlatform();

// The installed application version, three dot-separated numbers (the build's project version).
QString platformPackageVersion();
