#pragma once

// The phone's QR code scanner. A phone platform installs its camera scanner; where there is no
// camera scanner, the program installs one that reads the code from a picture the user picks.
// Without any, a scan fails with a log line.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

struct QrScan {
    enum class Outcome { Read, PermissionRefused, Failed };
    Outcome mOutcome = Outcome::Failed;
    QString mText;  // the code's text when read
    QString mError; // why the scan failed, for the log
};

using QrScanner = std::function<QCoro::Task<QrScan>()>;

// Runs the installed scanner; its failures (and a throwing scanner) come back as Failed.
QCoro::Task<QrScan> scanQrCode();

// Installs the platform's scanner; an empty function removes it.
void installQrScanner(QrScanner scanner);
