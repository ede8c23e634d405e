#include "livepush.h"

#include "deviceinfo.h"

#include <QCryptographicHash>

#include <spdlog/spdlog.h>

namespace {

// Topics are short; anything longer is no topic of ours and is not logged whole.
constexpr qsizetype SHOWN_TOPIC = 64;

std::string shown(const QString &topic) {
    return topic.left(SHOWN_TOPIC).toStdString();
}

} // namespace

QString liveDeviceToken(const QString &deviceId) {
    if (deviceId.isEmpty()) {
        return {};
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("live-push:") + deviceId.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("live-") + QString::fromLatin1(digest.toHex().left(32));
}

QCoro::Task<QString> LivePushService::requestToken() {
    const QString token = liveDeviceToken(platformDeviceId());
    if (token.isEmpty()) {
        spdlog::error("push token: this device has no identifier");
    }
    co_return token;
}

QCoro::Task<bool> LivePushService::subscribe(QString topic) {
    if (topic.isEmpty()) {
        co_return false;
    }
    mTopics.insert(topic);
    co_return true;
}

// Like a messaging service, leaving a topic the device never joined is no error.
QCoro::Task<bool> LivePushService::unsubscribe(QString topic) {
    mTopics.remove(topic);
    co_return true;
}

void LivePushService::receiveFromLive(const QString &topic, const PushData &data) {
    if (!mTopics.contains(topic)) {
        spdlog::info("push for a topic not subscribed dropped: {}", shown(topic));
        return;
    }
    deliver(data, false);
}
