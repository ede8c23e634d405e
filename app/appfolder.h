#pragma once

#include <QString>

// The app folder: on phones the documents folder itself, on desktops its "Tessaro" folder,
// created when missing. Stored in appData.mAppDocDir; empty (logged) when it cannot be created.
QString getAppDocDir();

// Uses dir (created when missing) as the app folder instead; false when it cannot be created.
bool useAppDocDir(const QString &dir);
