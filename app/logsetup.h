#pragma once

#include <QString>

// Installs the program-wide logger: debug level, a readable console and a rotating file
// "tessaro.log" in the app folder (console only when dir is empty or the file cannot be opened).
void initLogger(const QString &dir);
