/*
 * Holds the one PushService the program uses, a LivePushService until installPushService replaces
 * it, and the base behaviour shared by every service: listen stores two listeners and deliver
 * routes each message to one of them.
 */
#include "pushservice.h"

#include "livepush.h"

#include <spdlog/spdlog.h>

namespace {

std::unique_ptr<PushService> &installed() {
    // Created on the first call of pushService or installPushService.
    static std::unique_ptr<PushService> service = std::make_unique<LivePushService>();
    return service;
}

} // namespace

void PushService::receiveFromLive(const QString &topic, const PushData &) {
    spdlog::info("push over the live connection ignored, the push service delivers its own: {}",
                 topic.left(64).toStdString());
}

void PushService::listen(Listener foreground, Listener opened) {
    mForeground = std::move(foreground);
    mOpened = std::move(opened);
}

void PushService::deliver(const PushData &data, bool openedFromTray) const {
    // A listener that listen left empty drops the message with a log line instead of a call.
    const Listener &listener = openedFromTray ? mOpened : mForeground;
    if (listener) {
        listener(data);
    } else {
        spdlog::info("push message dropped: no listener installed");
    }
}

PushService &pushService() {
    return *installed();
}

void installPushService(std::unique_ptr<PushService> service) {
    // A null argument puts a fresh LivePushService back, so pushService always has a service to
    // return.
    installed() = service ? std::move(service) : std::make_unique<LivePushService>();
}
