#pragma once

// Device-bound encrypted lists of text lines ("appv2.conf.md5", "gensigs.md5", "analytics.md5"):
// a copy moved to another device, or a damaged file, reads as an empty list and is deleted, so the
// data is simply fetched again.
//
// The file is the AES-256-CTR ciphertext of the lines joined by line feeds, PKCS#7-padded. The key
// is derived from the device identity (with three character substitutions) and the file name; the
// counter block starts with the Base64 decoding of the operating-system name.

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

// The three character substitutions applied to the device identity before it enters the key.
// Reader and writer must use the same pairs.
using KeySubstitutions = std::array<std::pair<QChar, QChar>, 3>;

const KeySubstitutions &keySubstitutions();
void setKeySubstitutions(const KeySubstitutions &pairs);

// Encrypts and writes the lines to fileName in the app folder, replacing the file atomically;
// errors are logged and swallowed.
void writeSecurely(const QStringList &lines, const QString &fileName);

// The lines of fileName in the app folder; an empty list when it is absent, and (after deleting
// it) when it was written on another device or is damaged.
QStringList readSecurely(const QString &fileName);

// The file's bytes for the lines, and the lines of a file's bytes: no value when the padding does
// not check out (another device's key, or damage). Both throw only when the cipher itself fails.
QByteArray encryptLines(const QStringList &lines, const QString &fileName);
std::optional<QStringList> decryptLines(const QByteArray &cipher, const QString &fileName);

// The MD5 digest of the UTF-8 text as 32 lower-case hexadecimal digits.
QString generateMd5(const QString &text);

// The 32-byte key and the counter-block prefix for a file name; exposed for the known-answer test.
QByteArray protectedFileKey(const QString &fileName);
QByteArray protectedFileIv();
