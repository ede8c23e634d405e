#pragma once

// The one form of every request to the data server: a POST of a JSON body to the current host
// ("http" for the development host, "https" otherwise), with the session token in the "token"
// header. Every request ends after a bounded time without transfer and at an overall deadline (a
// reply that drips a byte at a time cannot hold it open), and a reply larger than maxReplyBytes()
// is refused; TLS certificate errors are never ignored.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

// The status by which the server says it has nothing newer than what the request names.
inline constexpr int NOTHING_NEWER = 412;

// The slowest average rate a reply may fall to once it has been answering for a while. The
// deadline grows with the size a reply announces, so without a floor a server that announces a
// large file and then drips keeps the request open for as long as that size allows.
struct RateFloor {
    qint64 bytesPerSecond = 0;          // 0: no floor
    std::chrono::milliseconds after{0}; // counted from the reply's header
};

struct HttpOptions {
    // The "token" header: the session token by default, none, or a value of the caller's.
    enum class Token { Session, None, Given };
    Token token = Token::Session;
    QByteArray givenToken;
    // "application/json" for the configured client, UTF-8 text for the plain one.
    bool jsonContent = false;
    // The request ends with an error when no byte moved for this long, and at the latest when this
    // long passed since it went out (defaultRequestTimeout() when not given).
    std::optional<std::chrono::milliseconds> timeout;
    // For a transfer whose size only the reply tells (a download): the deadline grows by one second
    // for every this many bytes announced or received, so a large file at a fair rate finishes while
    // a dripping one still ends. 0: the time-out alone.
    qint64 minBytesPerSecond = 0;
    // Ends the reply, as cut off, once its body has arrived slower than this on average; the
    // deadline above stays the upper bound.
    RateFloor rateFloor;
    // Bytes received and the total (-1 when unknown), as they arrive.
    std::function<void(qint64, qint64)> progress;
    // The host to ask instead of appData.mServer.
    std::optional<QString> host;
};

struct HttpResult {
    bool responded = false; // a whole HTTP response arrived (of any status), not cut off by a time-out
    int status = 0;
    QByteArray body;
    QString contentType;
    QString reason;           // the status line's reason phrase
    QString error;            // what went wrong, for the log
    bool socketError = false; // the host could not be reached at all (no route, refused, not found)

    [[nodiscard]] bool ok() const { return responded && status >= 200 && status < 300; }
};

// http://host/path for the development host, https://host/path otherwise.
QUrl requestUrl(const QString &host, const QString &path);

QCoro::Task<HttpResult> postRequest(QString path, nlohmann::ordered_json body, HttpOptions options = {});

// The reply body as text, decoded by the charset its content type names (ISO-8859-1 when none).
QString replyText(const HttpResult &result);

// Limits every request observes; settings so that tests and odd networks can change them.
std::chrono::milliseconds defaultRequestTimeout();
void setDefaultRequestTimeout(std::chrono::milliseconds timeout);
qint64 maxReplyBytes();
void setMaxReplyBytes(qint64 bytes);
