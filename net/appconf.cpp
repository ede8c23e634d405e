/*
 * Decides what a "/getappconf" reply does to the stored configuration, and loads that
 * configuration back. handleAppConfReply catches any exception around dispatchReply, which routes
 * by status. For 200 with a JSON object, applyNewConf checks the text, stores it with
 * writeSecurely and reparses it through loadAppConfFromFile. 400 and 401 clear the session token.
 * loadLocalAppConf and readStoredSignals serve the startup step that runs before any request.
 */
#include "appconf.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/appconfparser.h"
#include "net/presenter.h"
#include "net/protectedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool appConfFileExists() {
    // The empty-folder check comes first, so no path is built from an unknown app folder.
    return !appData.mAppDocDir.isEmpty() && QFileInfo(QDir(appData.mAppDocDir).filePath(APP_CONF_FILE)).isFile();
}

// Whether a configuration text from a server may replace the stored one: not oversized, and
// beginning with a date stamp (without one, nothing of it would ever apply).
bool isStorableAppConf(const QString &conf) {
    if (conf.size() > MAX_APP_CONF_CHARS) {
        spdlog::error("getappconf: configuration of {} characters refused", conf.size());
        return false;
    }
    bool isStamp = false;
    // Only the text up to the first newline is read, trimmed, as an integer. An empty text, or one
    // whose first line is "abc", sets isStamp to false and is refused.
    conf.section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&isStamp);
    if (!isStamp) {
        spdlog::error("getappconf: configuration without a date stamp refused");
    }
    return isStamp;
}

QCoro::Task<AppConfReply> applyNewConf(nlohmann::ordered_json body) {
    // Any "dsk" key clears the tip counter, even in a reply that carries no configuration.
    if (appData.mShowDekstopTip > 0 && body.contains("dsk")) {
        appData.mShowDekstopTip = 0;
    }
    // With no app_conf key the server has nothing newer to send, so the stored copy stays.
    if (!body.contains("app_conf")) {
        co_return AppConfReply::Current;
    }
    const nlohmann::ordered_json &value = body.at("app_conf");
    if (!value.is_string()) {
        spdlog::error("getappconf: app_conf is not a text");
        co_return AppConfReply::Failed;
    }
    const QString conf = QString::fromStdString(value.get<std::string>());
    if (!isStorableAppConf(conf)) {
        co_return AppConfReply::Failed;
    }
    // The checked text is stored first and then parsed from the file, so the loaded state comes
    // from the stored copy.
    writeSecurely(QStringList{conf}, APP_CONF_FILE);
    co_await loadAppConfFromFile();
    co_return AppConfReply::Applied;
}

void rejectToken(const QString &reasonPhrase) {
    spdlog::error("getappconf: {}", printable(reasonPhrase));
    // With the token empty, later runs of loadAppConf make no network request until the user signs
    // in again.
    appData.mToken.clear();
    presenter()->showToast(text(u"msg", u"authen_required"), DEFAULT_TOAST_MILLISECONDS);
}

QCoro::Task<AppConfReply> dispatchReply(int status, QString reasonPhrase, nlohmann::ordered_json body) {
    // Status 200 alone is not enough. A body that failed to parse, or that is an array, counts as
    // Failed below.
    if (status == 200 && body.is_object()) {
        co_return co_await applyNewConf(std::move(body));
    }
    if (status == 200) {
        spdlog::error("getappconf: the reply is not a JSON object");
        co_return AppConfReply::Failed;
    }
    if (status == 400 || status == 401) {
        rejectToken(reasonPhrase);
        co_return AppConfReply::TokenRejected;
    }
    spdlog::error("getappconf: {} {}", status, printable(reasonPhrase));
    co_return AppConfReply::Failed;
}

} // namespace

QCoro::Task<bool> loadAppConfFromFile(PackagePlatform platform) {
    if (!appConfFileExists()) {
        co_return false;
    }
    try {
        // A new parser is made for each load. Exceptions from reading or applying are logged and
        // reported as false.
        AppConfParser parser(platform);
        co_return co_await parser.apply(readSecurely(APP_CONF_FILE));
    } catch (const std::exception &error) {
        spdlog::error("loadAppConfFromFile: {}", error.what());
        co_return false;
    }
}

QCoro::Task<QStringList> loadLocalAppConf() {
    // An empty mTopicConfig is taken to mean that no configuration is loaded yet.
    if (appData.mTopicConfig.empty()) {
        co_await loadAppConfFromFile();
    }
    // When signals are already in memory, nothing is returned, so the stored lines are not handed
    // over a second time.
    if (appData.mTopicConfig.empty() || !appData.mGenSigs.isEmpty()) {
        co_return QStringList();
    }
    co_return readStoredSignals();
}

QStringList readStoredSignals() {
    QStringList lines = readSecurely(GEN_SIGS_FILE);
    // The oversized file is deleted, but its lines are still returned for this run.
    if (lines.size() > MAX_STORED_SIGNALS && !appData.mAppDocDir.isEmpty()) {
        spdlog::info("delete large gensigs.md5");
        QFile::remove(QDir(appData.mAppDocDir).filePath(GEN_SIGS_FILE));
    }
    spdlog::info("sigs loaded from file {}", lines.size());
    return lines;
}

nlohmann::ordered_json appConfRequestBody() {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["date"] = appData.mYmdAppv2Conf.value_or(0);
    return body;
}

QCoro::Task<AppConfReply> handleAppConfReply(int status, QString reasonPhrase, nlohmann::ordered_json body) {
    try {
        co_return co_await dispatchReply(status, std::move(reasonPhrase), std::move(body));
    } catch (const std::exception &error) {
        spdlog::error("getappconf: {}", error.what());
        co_return AppConfReply::Failed;
    }
}

bool tryNextHostAfter(AppConfReply reply, bool fromCurrentServer) {
    // Examples: from the current server, Current or TokenRejected ends the request, and Failed
    // moves on to the relays. From a relay, Current, TokenRejected and Failed all move on, and
    // only Applied stops.
    return fromCurrentServer ? reply == AppConfReply::Failed : reply != AppConfReply::Applied;
}
