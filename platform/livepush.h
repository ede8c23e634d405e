#pragma once

// The push service of a desktop: it has no messaging service of its own, so the data server sends
// the alerts of the account's stored topics over the live connection ("push" frames), and this
// adapter plays the messaging service's part: it keeps the device's subscriptions and passes on
// only the messages of subscribed topics, as a phone would receive only those.

#include "pushservice.h"

#include <QSet>

class LivePushService : public PushService {
public:
    // A token derived from the device identity: stable across runs, revealing nothing of it.
    QCoro::Task<QString> requestToken() override;
    QCoro::Task<bool> subscribe(QString topic) override;
    QCoro::Task<bool> unsubscribe(QString topic) override;

    // A message for a subscribed topic reaches the foreground listener; others are dropped (logged).
    void receiveFromLive(const QString &topic, const PushData &data) override;

    [[nodiscard]] const QSet<QString> &subscriptions() const { return mTopics; }

private:
    QSet<QString> mTopics;
};

// The token a desktop of that identity uses; empty for an empty identity.
QString liveDeviceToken(const QString &deviceId);
