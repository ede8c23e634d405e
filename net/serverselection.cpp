#include "serverselection.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "platform/formfactor.h"

#include <QRandomGenerator>

namespace {

constexpr double SLOWEST_ACCEPTED_MS = 10000.0;

Pinger &pinger() {
    static Pinger installed;
    return installed;
}

} // namespace

void setPinger(Pinger ping) {
    pinger() = std::move(ping);
}

QStringList otherRelays() {
    // A program talking to a development server stays on development servers: the relay names
    // of a sample configuration are not hosts of this machine.
    const bool development = isDevHost(appData.mServer);
    QStringList hosts;
    for (const QString &host : appData.mRelayList) {
        if (host != appData.mServer && !hosts.contains(host) && (!development || isDevHost(host))) {
            hosts << host;
        }
    }
    return hosts;
}

QCoro::Task<> updateBestServer() {
    if (isDevHost(appData.mServer) || !isMobile()) {
        co_return;
    }
    if (appData.mRelayList.isEmpty()) {
        spdlog::error("empty relay list");
        co_return;
    }
    if (!pinger()) {
        spdlog::error("updateBestServer: no ping on this platform");
        co_return;
    }
    const QStringList relays = appData.mRelayList; // the list may change while pings are awaited
    double bestTime = SLOWEST_ACCEPTED_MS;
    QString bestHost;
    for (const QString &host : relays) {
        const std::optional<double> time = co_await pinger()(host);
        if (time && *time < bestTime) {
            bestTime = *time;
            bestHost = host;
        }
    }
    if (!bestHost.isEmpty()) {
        appData.mServer = bestHost;
        spdlog::info("closest one is {}", bestHost);
    }
}

void switchServerRandomly() {
    // Drawing only among the other hosts ends even when the list holds nothing else.
    const QStringList hosts = otherRelays();
    if (hosts.isEmpty()) {
        spdlog::error("no other server to try than {}", appData.mServer);
        return;
    }
    appData.mServer = hosts[static_cast<qsizetype>(QRandomGenerator::global()->bounded(hosts.size()))];
    spdlog::info("trying other server {}", appData.mServer);
}
