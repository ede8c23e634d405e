#pragma once

// What survives a restart: the preference store (window layout, lists, options; QSettings, in the
// file given by --settings when there is one), the phone's encrypted store, and the first-run copy
// of the packaged symbol lists and configuration into the app folder.
//
// Stored settings are outside input: a value of the wrong kind is logged and skipped, one broken
// window entry costs only that window, and nothing read here stops the program from starting.

#include "chart/chartwindowsetting.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QSettings;

// The preference store: the file given with setPreferencesFile, else the platform's own.
std::unique_ptr<QSettings> openPreferences();
void setPreferencesFile(const QString &file);

// Qt's widgets keep settings of their own in the user's configuration folder (the file dialog's
// last folder, in QtProject.conf): they go into the app folder instead, so that the app folder and
// the preference store hold every file the program writes. The platform's preference store keeps
// its place. Called once the app folder is known; on Windows and macOS the toolkit keeps these in
// the registry and the preferences system, which stay as they are.
void keepToolkitSettingsInAppFolder();

// Reads everything stored; the chart window settings, never empty, in stored order.
QCoro::Task<std::vector<ChartWindowSetting>> readSettings();

// Writes what changed when appData.mToSaveSetting is set; false when nothing was written or the
// store failed (then the flag is set again, so the next call tries once more).
bool writeSettings();

// Copies the packaged "symlist.gz", "syminfo.gz" (each also expanded) and "appv2.conf" into the
// app folder, each only when missing; true when all three were copied (a first run).
bool copyPackagedFiles();

// The window settings of a stored "chartWindows" text in its order; a broken entry is logged and
// skipped, and so is one whose symbol name fails isSymbolFileName; a number out of its range takes
// its default. A layout cleaned so sets appData.mToSaveSetting, and the home page stores it once
// the windows are open.
std::vector<ChartWindowSetting> parseChartWindows(const QString &text);

// The "chartWindows" text of the windows' stored texts, keyed by position.
QString chartWindowsText(const QStringList &windowTexts);

// The window of an older version's settings file (its colours and tip choice go to appData), or
// none when the file is not a JSON object.
std::optional<ChartWindowSetting> convertLegacySettings(const QByteArray &json);

// Newest last: longer than 30, the history is cut to its last 25.
QStringList trimmedSymHistory(const QStringList &history);
