#pragma once

// The answer of "/login" and "/desktoplogin": a JSON object with the session token, the user id
// and, for an e-mail account, the account's e-mail and password.

#include <QByteArray>
#include <QString>

#include <optional>

struct LoginReply {
    QString mToken;
    QString mUserId;
    QString mEmail;
    QString mPsw;
};

// The reply's fields; no value (logged by size only: it holds secrets) when the body is not a JSON
// object with a token. The token goes into request headers, so one that is longer than
// MAX_TOKEN_CHARS or holds anything but visible ASCII characters is refused too.
std::optional<LoginReply> parseLoginReply(const QByteArray &body);

inline constexpr qsizetype MAX_TOKEN_CHARS = 4096;
