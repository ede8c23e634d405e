#pragma once

#include <QString>

// The app folder: on phones the documents folder itself, on desktops its "Tessaro" folder,
// created when missing. Stored in appData.mAppDocDir; empty (logged) when it cannot be created.
QString getAppDocDir();

// Uses dir (created when missing) as the app folder instead; false when it cannot be created.
bool useAppDocDir(const QString &dir);

// The device identifier, asked from the platform once and kept in appData.mDeviceID; an empty
// answer is logged and stays empty.
QString getDeviceId();
