#pragma once

// The account's requests beside the sign-in: registering a desktop that a phone scanned, and
// deleting the account with everything the device keeps of it.

#include "httprequest.h"

#include <QCoro/QCoroTask>
#include <QString>

// The length of a desktop's pairing code: the digest of its device identity (32 hexadecimal
// digits) and the first three letters of its operating system.
inline constexpr qsizetype PAIRING_CODE_LENGTH = 35;

// This desktop's pairing code; empty without a device identity.
QString pairingCode();

// What a scanned text means for the phone.
enum class ScannedCode { Valid, ErrorText, WrongLength };
ScannedCode classifyScannedCode(const QString &text);

// Registers the desktop of a valid pairing code with the signed-in account ("/setdesktopid").
QCoro::Task<HttpResult> registerDesktop(QString code);

// Asks the server to delete the signed-in account ("/delacc").
QCoro::Task<HttpResult> requestAccountDeletion();

// After the server deleted the account: tells the live connection, closes it, empties the
// encrypted store's account entries and the account in appData, and keeps the app signed out.
void forgetDeletedAccount();
