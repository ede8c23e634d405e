#pragma once

// The device's push messaging: the token the messaging service knows this device by, the topics
// it is subscribed to, and the messages that arrive. A phone installs the adapter of its platform's
// push service; a desktop has none of its own and uses LivePushService (platform/livepush.h), which
// receives the messages over the data server's live connection.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One push message's key-value data: "title" and "body", or maps under "notification" or "data".
using PushData = QVariantMap;

class PushService {
public:
    // Called with a message's data: while the program is in front, or when the user opened the
    // message from the notification tray.
    using Listener = std::function<void(const PushData &data)>;

    PushService() = default;
    PushService(const PushService &) = delete;
    PushService &operator=(const PushService &) = delete;
    virtual ~PushService() = default;

    // The device's messaging token; empty when the service cannot give one (logged).
    virtual QCoro::Task<QString> requestToken() = 0;

    // Subscribes or unsubscribes the device; false (logged by the caller) when the service refused.
    virtual QCoro::Task<bool> subscribe(QString topic) = 0;
    virtual QCoro::Task<bool> unsubscribe(QString topic) = 0;

    // A message that came over the data server's live connection; a service with its own delivery
    // ignores it.
    virtual void receiveFromLive(const QString &topic, const PushData &data);

    // Replaces the listeners; empty functions drop the messages.
    void listen(Listener foreground, Listener opened);

protected:
    // Hands a message to the listener of its kind.
    void deliver(const PushData &data, bool openedFromTray) const;

private:
    Listener mForeground;
    Listener mOpened;
};

// The installed service: LivePushService until a platform installs its own.
PushService &pushService();

// Installs a service; an empty pointer brings back the live-connection one.
void installPushService(std::unique_ptr<PushService> service);
