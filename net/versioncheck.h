#pragma once

// The version lines of the configuration: a minimum below which the app must be upgraded (the
// live connection stays closed meanwhile) and a current version that is offered as an update.

#include "platform/deviceinfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

// Whether the installed version is older than the configured one. A minimum check records the
// answer in appData.mMustUpgrade; a current-version check only clears it when the app is current.
// A version that is not three numbers is logged, clears mMustUpgrade and reports false. The
// installed version is read from the platform the first time.
bool checkForUpdate(const QString &version, bool isMinimum);

// Where this platform's package is upgraded: the store page, or the product site on desktops.
QUrl storePage(PackagePlatform platform);

// A modal alert with one "Ok" button; completes when it closes.
QCoro::Task<> ackAlert(QString title, QString text);

// Offers the update: "update now" opens the page, "later" only closes the dialog.
QCoro::Task<> ackAlertUpdate(QUrl page);

// A minimum line: when the app is too old, the upgrade alert, then the store page.
QCoro::Task<> runMinimumCheck(QString version, PackagePlatform platform);

// A current-version line: when the app is older, the update dialog.
QCoro::Task<> runUpdateCheck(QString version, PackagePlatform platform);
