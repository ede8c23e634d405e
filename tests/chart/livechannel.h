#pragma once

// A live connection as the chart sees it, for as long as the object lives: a channel and a
// listener on it, no server behind. Pictures of the live look paint with one.

#include "core/appdata.h"

#include <QWebSocket>

class LiveChannel {
public:
    LiveChannel() {
        appData.mChannel = &mChannel;
        appData.mSubscription = QObject::connect(&mChannel, &QWebSocket::textMessageReceived, [] {});
    }

    ~LiveChannel() { drop(); }

    LiveChannel(const LiveChannel &) = delete;
    LiveChannel &operator=(const LiveChannel &) = delete;

    // The connection is lost.
    void drop() {
        QObject::disconnect(appData.mSubscription);
        appData.mSubscription = {};
        appData.mChannel = nullptr;
    }

private:
    QWebSocket mChannel;
};
