/*
 * Turns a sign-in reply body into a LoginReply, and accepts it only when its token can go into a
 * request header as it is.
 */
#include "loginreply.h"

#include "core/logging.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Accepts 1 to MAX_TOKEN_CHARS characters, each from 0x21 to 0x7e, so a space, a control character
// or anything beyond ASCII rejects the whole token.
bool isHeaderValue(const QString &token) {
    return !token.isEmpty() && token.size() <= MAX_TOKEN_CHARS &&
           std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > ' ' && c.unicode() < 0x7f; });
}

} // namespace

std::optional<LoginReply> parseLoginReply(const QByteArray &body) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    LoginReply reply;
    reply.mToken = object.value(QLatin1String("token")).toString();
    const QJsonValue id = object.value(QLatin1String("id"));
    // The id may arrive as a JSON number or as a string; a number is written as an integer, so 42
    // gives "42".
    reply.mUserId = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
    reply.mEmail = object.value(QLatin1String("email")).toString();
    reply.mPsw = object.value(QLatin1String("psw")).toString();
    if (reply.mToken.isEmpty()) {
        spdlog::error("sign-in reply without a token ({} bytes)", body.size());
        return std::nullopt;
    }
    if (!isHeaderValue(reply.mToken)) {
        spdlog::error("sign-in reply with an unusable token ({} characters)", reply.mToken.size());
        return std::nullopt;
    }
    return reply;
}
