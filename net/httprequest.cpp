#include "httprequest.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/protocolsettings.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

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
    request.setTransferTimeout(static_cast<int>(options.timeout.value_or(requestTimeout).count()));
    return request;
}

// Reports progress and aborts a reply that grows past the limit.
void watchTransfer(QNetworkReply *reply, const HttpOptions &options, const std::shared_ptr<bool> &tooLarge) {
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, progress = options.progress, tooLarge](qint64 received, qint64 total) {
                         if (received > replyLimit || total > replyLimit) {
                             *tooLarge = true;
                             reply->abort();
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

HttpResult resultOf(QNetworkReply *reply, bool tooLarge) {
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 4xx or 5xx reply is a network error to Qt, yet its status and body are what the caller needs.
    result.responded = status.isValid() && !tooLarge;
    result.status = status.toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    result.socketError = !result.responded && isSocketError(reply->error());
    if (tooLarge) {
        result.error = QStringLiteral("reply larger than %1 bytes refused").arg(replyLimit);
    } else {
        result.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        }
    }
    return result;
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
    auto tooLarge = std::make_shared<bool>(false);
    watchTransfer(reply.get(), options, tooLarge);
    co_await reply.get();
    HttpResult result = resultOf(reply.get(), *tooLarge);
    if (!result.ok()) {
        spdlog::error("request {} to {}: status {} {}", path, request.url().host(), result.status, result.error);
    }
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
