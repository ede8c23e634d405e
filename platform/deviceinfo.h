#pragma once

// The platform's answers about this device. Tests install their own query to reach the paths a
// real desktop never takes (an empty identifier, say).

#include <QString>

#include <functional>

// The platform's identifier of this machine; empty when it has none.
QString platformDeviceId();

// Replaces the identifier query; an empty function restores the platform's.
void setDeviceIdQuery(std::function<QString()> query);

// The user's documents folder.
QString platformDocumentsDir();

// The operating system's name in lower case, as the protected-file cipher derives its vector from
// it: "linux", "windows", "macos", "android" or "ios".
QString operatingSystemName();
