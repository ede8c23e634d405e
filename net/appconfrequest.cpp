/*
 * loadAppConf runs the local step first and passes any stored signal lines to the installed sink.
 * Only when networking is on and a token exists does it ask appData.mServer. tryNextHostAfter then
 * decides whether sweepRelays tries otherRelays one by one. requestFrom and replyOf are shared by
 * the request to the current server and by the sweep, so both read replies the same way.
 */
#include "appconfrequest.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "net/appconf.h"
#include "net/httprequest.h"
#include "net/serverselection.h"

namespace {

std::function<void(const QString &)> &signalSink() {
    static std::function<void(const QString &)> sink;
    return sink;
}

QCoro::Task<HttpResult> requestFrom(QString host) {
    HttpOptions options;
    options.host = host;
    options.timeout = APP_CONF_TIMEOUT;
    HttpResult result = co_await postRequest(QStringLiteral("/getappconf"), appConfRequestBody(), options);
    // No response without a socket error means the APP_CONF_TIMEOUT expired.
    if (!result.responded && !result.socketError) {
        spdlog::error("{} timed out", host);
    }
    co_return result;
}

QCoro::Task<AppConfReply> replyOf(HttpResult result) {
    if (!result.responded) {
        co_return AppConfReply::Failed;
    }
    // The body is parsed only for status 200. A parse failure yields a discarded value, which is
    // not an object and so is reported as Failed.
    const nlohmann::ordered_json body = result.status == 200
                                            ? nlohmann::ordered_json::parse(result.body.toStdString(), nullptr, false)
                                            : nlohmann::ordered_json();
    co_return co_await handleAppConfReply(result.status, result.reason, body);
}

// Rule B: the relays other than the current server in order, until one applies a configuration;
// that one becomes the current server.
QCoro::Task<> sweepRelays() {
    spdlog::info("trying to load app config from another server");
    for (const QString &host : otherRelays()) {
        const AppConfReply reply = co_await replyOf(co_await requestFrom(host));
        // The sweep stops at the first reply that ends it, and only an Applied reply makes that
        // relay appData.mServer.
        if (!tryNextHostAfter(reply, false)) {
            if (reply == AppConfReply::Applied) {
                appData.mServer = host;
            }
            co_return;
        }
    }
}

} // namespace

QCoro::Task<> loadAppConf() {
    const QStringList storedSignals = co_await loadLocalAppConf();
    // Without a sink, the lines go nowhere in this run; readStoredSignals already logged their
    // count.
    if (signalSink()) {
        for (const QString &line : storedSignals) {
            signalSink()(line);
        }
    }
    if (!appData.mNetworking || appData.mToken.isEmpty()) {
        co_return;
    }
    const HttpResult result = co_await requestFrom(appData.mServer);
    // A socket error from the current server skips the relay sweep altogether.
    if (result.socketError) {
        spdlog::error("You are not connected to Internet");
        co_return;
    }
    if (tryNextHostAfter(co_await replyOf(result), true)) {
        co_await sweepRelays();
    }
}

void setStoredSignalSink(std::function<void(const QString &)> sink) {
    signalSink() = std::move(sink);
}
