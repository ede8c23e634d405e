#include "httprequest.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/protocolsettings.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

std::chrono::milliseconds requestTimeout{30000};
qint64 replyLimit = qint64{512} * 1024 * 1024; // far above any history file

QNetworkAccessManager &networkManager() {
    static QNetworkAccessManager manager;
    return manager;
}

QNetworkRequest buildRequest(const QString &path, const HttpOptions &options) {
    QNetworkRequest request(requestUrl(options.host.value_or(appData.mServer), path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, options.jsonContent
                                                              ? QStringLiteral("application/json; charset=utf-8")
                                                              : QStringLiteral("text/plain; charset=utf-8"));
    if (options.token == HttpOptions::Token::Session) {
        request.setRawHeader("token", appData.mToken.toUtf8());
    } else if (options.token == HttpOptions::Token::Given) {
        request.setRawHeader("token", options.givenToken);
    }
    return request;
}

// How a reply is watched: why this side ended it (empty while it runs on its own), and the
// deadline as it stands. Qt's own transfer timer restarts with every byte and is a coarse timer
// that may fire a few percent early, so both limits here are precise timers of their own.
struct Watch {
    QString endedBy;
    std::chrono::milliseconds timeout{0};
    qint64 minBytesPerSecond = 0;
    qint64 announced = 0; // the size the reply's header gave
    qint64 received = 0;
    std::chrono::milliseconds allowed{0}; // the deadline, counted from sinceSent
    QElapsedTimer sinceSent;
    RateFloor floor;
    QElapsedTimer sinceHeader; // invalid until the reply's header came
};

QString seconds(std::chrono::milliseconds span) {
    return QString::number(static_cast<double>(span.count()) / 1000.0);
}

// The reason is set before the abort: aborting finishes the reply, which resumes the request at once.
void endReply(QNetworkReply *reply, Watch &watch, const QString &why) {
    if (watch.endedBy.isEmpty()) {
        watch.endedBy = why;
        reply->abort();
    }
}

QTimer *preciseTimer(QNetworkReply *reply, std::function<void()> onTimeout) {
    auto *timer = new QTimer(reply);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, std::move(onTimeout));
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    return timer;
}

// Sets the deadline from what is known of the reply's size and starts it for the time that is left.
void armDeadline(QTimer *deadline, Watch &watch) {
    std::chrono::milliseconds allowance{0};
    if (watch.minBytesPerSecond > 0) {
        const qint64 bytes = std::min(std::max(watch.announced, watch.received), replyLimit);
        allowance = std::chrono::milliseconds(bytes * 1000 / watch.minBytesPerSecond);
    }
    watch.allowed = watch.timeout + allowance;
    const std::chrono::milliseconds left = watch.allowed - std::chrono::milliseconds(watch.sinceSent.elapsed());
    deadline->start(std::max(left, std::chrono::milliseconds(0)));
}

void watchTime(QNetworkReply *reply, const std::shared_ptr<Watch> &watch) {
    QTimer *idle = preciseTimer(reply, [reply, watch] {
        endReply(reply, *watch, QStringLiteral("no transfer for %1 s").arg(seconds(watch->timeout)));
    });
    QTimer *deadline = preciseTimer(reply, [reply, watch] {
        endReply(reply, *watch, QStringLiteral("deadline of %1 s passed").arg(seconds(watch->allowed)));
    });
    const auto moved = [idle, watch] { idle->start(watch->timeout); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, moved);
    QObject::connect(reply, &QNetworkReply::readyRead, idle, moved);
    // Connecting is bounded by the inactivity time-out; the deadline counts again once the request
    // is out, so the server has the whole of it to answer.
    QObject::connect(reply, &QNetworkReply::requestSent, deadline, [deadline, watch] {
        watch->sinceSent.restart();
        armDeadline(deadline, *watch);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, deadline, [reply, deadline, watch] {
        watch->announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        armDeadline(deadline, *watch);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, deadline, [deadline, watch](qint64 received, qint64) {
        watch->received = received;
        armDeadline(deadline, *watch);
    });
    watch->sinceSent.start();
    idle->start(watch->timeout);
    armDeadline(deadline, *watch);
}

// The moment the average rate would fall to the floor if no further byte came: the bytes so far
// at the floor's rate, and never before the floor's grace has passed.
void armFloor(QTimer *floor, const Watch &watch) {
    const std::chrono::milliseconds due =
        std::max(watch.floor.after, std::chrono::milliseconds(watch.received * 1000 / watch.floor.bytesPerSecond));
    const std::chrono::milliseconds left = due - std::chrono::milliseconds(watch.sinceHeader.elapsed());
    floor->start(std::max(left, std::chrono::milliseconds(0)));
}

// The floor counts from the header: waiting for the server's first answer is bounded by the
// inactivity time-out, and the rate is that of the body.
void watchRate(QNetworkReply *reply, const std::shared_ptr<Watch> &watch) {
    if (watch->floor.bytesPerSecond <= 0) {
        return;
    }
    QTimer *floor = preciseTimer(reply, [reply, watch] {
        endReply(reply, *watch,
                 QStringLiteral("average rate below %1 bytes/s after %2 s")
                     .arg(watch->floor.bytesPerSecond)
                     .arg(seconds(std::chrono::milliseconds(watch->sinceHeader.elapsed()))));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, floor, [floor, watch] {
        if (!watch->sinceHeader.isValid()) {
            watch->sinceHeader.start();
            armFloor(floor, *watch);
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, floor, [floor, watch](qint64 received, qint64) {
        watch->received = received;
        if (watch->sinceHeader.isValid()) {
            armFloor(floor, *watch);
        }
    });
}

// Reports progress and aborts a reply that grows past the limit.
void watchSize(QNetworkReply *reply, const HttpOptions &options, const std::shared_ptr<Watch> &watch) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, progress = options.progress, watch](qint64 received, qint64 total) {
                         if (received > replyLimit || total > replyLimit) {
                             endReply(reply, *watch,
                                      QStringLiteral("reply larger than %1 bytes refused").arg(replyLimit));
                             return;
                         }
                         if (progress) {
                             progress(received, total);
                         }
                     });
}

bool isSocketError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// A reply this side ended is no response, even when its header had come: its body is cut off.
HttpResult resultOf(QNetworkReply *reply, const Watch &watch) {
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool ended = !watch.endedBy.isEmpty();
    // A 4xx or 5xx reply is a network error to Qt, yet its status and body are what the caller needs.
    result.responded = status.isValid() && !ended;
    result.status = status.toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    result.socketError = !result.responded && !ended && isSocketError(reply->error());
    if (ended) {
        result.error = watch.endedBy;
    } else {
        result.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        }
    }
    return result;
}

// "Nothing newer" is an answer, not a fault.
void logOutcome(const QString &path, const QString &host, const HttpResult &result) {
    if (!result.responded) {
        spdlog::error("request {} to {}: {}", path, host, result.error);
    } else if (result.status == NOTHING_NEWER) {
        spdlog::info("request {} to {}: status {}, nothing newer", path, host, result.status);
    } else if (!result.ok()) {
        spdlog::error("request {} to {}: status {} {}", path, host, result.status, result.error);
    }
}

} // namespace

QUrl requestUrl(const QString &host, const QString &path) {
    return QUrl((isDevHost(host) ? QStringLiteral("http://") : QStringLiteral("https://")) + host + path);
}

QCoro::Task<HttpResult> postRequest(QString path, nlohmann::ordered_json body, HttpOptions options) {
    const QNetworkRequest request = buildRequest(path, options);
    const std::string text = body.dump();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        networkManager().post(request, QByteArray(text.data(), static_cast<qsizetype>(text.size()))),
        [](QNetworkReply *r) { r->deleteLater(); });
    auto watch = std::make_shared<Watch>();
    watch->timeout = options.timeout.value_or(requestTimeout);
    watch->minBytesPerSecond = options.minBytesPerSecond;
    watch->floor = options.rateFloor;
    watchSize(reply.get(), options, watch);
    watchTime(reply.get(), watch);
    watchRate(reply.get(), watch);
    co_await reply.get();
    HttpResult result = resultOf(reply.get(), *watch);
    logOutcome(path, request.url().host(), result);
    co_return result;
}

QString replyText(const HttpResult &result) {
    const QString type = result.contentType.toLower();
    const qsizetype at = type.indexOf(QLatin1String("charset="));
    QString charset =
        at < 0 ? QStringLiteral("ISO-8859-1") : type.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    charset.remove(QLatin1Char('"'));
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid()) {
        spdlog::error("reply in an unknown charset {}; read as ISO-8859-1", printable(charset));
        return QString::fromLatin1(result.body);
    }
    return decoder.decode(result.body);
}

std::chrono::milliseconds defaultRequestTimeout() {
    return requestTimeout;
}

void setDefaultRequestTimeout(std::chrono::milliseconds timeout) {
    requestTimeout = timeout;
}

qint64 maxReplyBytes() {
    return replyLimit;
}

void setMaxReplyBytes(qint64 bytes) {
    replyLimit = bytes;
}
