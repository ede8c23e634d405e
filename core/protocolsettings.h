#pragma once

// Settings of the protocol that the client and the development data server must share: each
// value lives here once, so the two sides cannot drift apart.

#include <QRandomGenerator>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// A host whose name begins with this address is the development data server, reached over plain
// http and ws instead of https and wss.
inline constexpr const char *DEV_HOST = "127.0.0.1";

// True when the host (with or without a port) is the development data server.
bool isDevHost(QStringView host);

// The key of the position-keyed encoding: a setting both sides must hold alike, 17 ASCII
// characters. Another length or non-ASCII text is refused (logged) and the key stays.
inline constexpr int POS_ENCODE_KEY_LENGTH = 17;
QString posEncodeKey();
bool setPosEncodeKey(const QString &key);

// Each UTF-16 code XORed with the key character at its position modulo 17, written as lower-case
// hexadecimal of at least two digits.
QString posEncode(QStringView text);

// The inverse of posEncode; no value for text that posEncode cannot have written.
std::optional<QString> posDecode(QStringView encoded);

// The generated token of the end-of-day download: DOWNLOAD_TOKEN_BODY characters of random letters
// and digits with separators at fixed positions, followed by DOWNLOAD_TOKEN_SUFFIX capital letters
// that encode a check value of the random characters.
inline constexpr int DOWNLOAD_TOKEN_BODY = 106;
inline constexpr int DOWNLOAD_TOKEN_SUFFIX = 3;

struct TokenSeparator {
    int mPosition;
    char mChar;
};

inline constexpr std::array<TokenSeparator, 4> DOWNLOAD_TOKEN_SEPARATORS{{{17, '.'}, {42, '-'}, {68, '.'}, {91, '-'}}};

// A fresh download token drawn from the generator.
QString generateDownloadToken(QRandomGenerator &random);

// Whether a token has the layout above and its suffix matches the check value of its body.
bool isValidDownloadToken(QStringView token);
