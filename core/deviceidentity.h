#pragma once

#include <QString>

// The device identifier, asked from the platform once and kept in appData.mDeviceID; an empty
// answer is logged and stays empty.
QString getDeviceId();

// The identity as it may appear in a log: it is the key material of the desktop sign-in and of the
// protected files, so only its first characters and its length are shown.
QString shortDeviceId(const QString &id);
