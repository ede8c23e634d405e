/*
 * Fetches compressed app files and symbol history files and stores them inflated. downloadFile
 * checks the name and the rate limit, builds options through endpointAndToken and requestBody,
 * posts, and hands the reply to onReply. onReply reads the status and calls storeDownload, which
 * inflates the data before anything is written and writes through QSaveFile. Shared state is the
 * settings downloadRate and rateFloor, copied into each request, and appData.mRateLimitTick, set
 * on a 429 and read by rateLimited.
 */
#include "download.h"

#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/compression.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "core/symbolfile.h"
#include "core/translations.h"
#include "net/httprequest.h"
#include "net/presenter.h"
#include "net/serverselection.h"

#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// After a 429 every download waits this many ticks.
constexpr int64_t RATE_LIMIT_TICKS = 60;
constexpr int NO_RESPONSE_TOAST_MS = 2000;
// The minimum transfer rate copied into every request's options; setMinDownloadRate changes later
// downloads only.
qint64 downloadRate = 16 * 1024;
RateFloor rateFloor{1024, std::chrono::seconds(10)};

// The app's own files that arrive by download; every other download is a symbol's history file.
constexpr std::array DOWNLOADED_APP_FILES{SYMLIST_FILE, SYMINFO_FILE};

struct DownloadPaths {
    QString mFile;
    QString mGz;
};

bool isDownloadedAppFile(const QString &localName) {
    // An exact match against SYMLIST_FILE or SYMINFO_FILE.
    return std::find(DOWNLOADED_APP_FILES.begin(), DOWNLOADED_APP_FILES.end(), localName) != DOWNLOADED_APP_FILES.end();
}

// A history file's local name is the symbol's name, or the name + ".m15".
std::pair<QString, QString> historyNameAndSuffix(const QString &localName) {
    // A name that ends in M15_SUFFIX splits into the bare name and that suffix; any other name has
    // an empty suffix.
    if (localName.endsWith(M15_SUFFIX)) {
        return {localName.chopped(M15_SUFFIX.size()), M15_SUFFIX};
    }
    return {localName, QString()};
}

bool isDownloadName(const QString &localName) {
    // A history name is validated without its suffix.
    return isDownloadedAppFile(localName) || isSymbolFileName(historyNameAndSuffix(localName).first);
}

std::optional<DownloadPaths> downloadPaths(const QString &localName) {
    std::optional<QString> file;
    std::optional<QString> gz;
    if (isDownloadedAppFile(localName)) {
        file = appFilePath(localName);
        gz = appFilePath(localName + GZ_SUFFIX);
    } else {
        const auto [name, suffix] = historyNameAndSuffix(localName);
        file = symbolFilePath(name, suffix);
        gz = symbolFilePath(name, suffix + GZ_SUFFIX);
    }
    // When either path is unavailable, nothing is downloaded into place.
    if (!file || !gz) {
        return std::nullopt;
    }
    return DownloadPaths{*file, *gz};
}

bool rateLimited(const QString &name) {
    // Example: mRateLimitTick 100 and mTick 130 give a difference of 30, which is below 60, so the
    // download waits 100 − 130 + 60 = 30 seconds. From tick 160 on, downloads go ahead.
    if (appData.mTick - appData.mRateLimitTick >= RATE_LIMIT_TICKS) {
        return false;
    }
    const int64_t seconds = appData.mRateLimitTick - appData.mTick + RATE_LIMIT_TICKS;
    spdlog::info("wait ... {}s before downloading {}", seconds, name);
    // Names containing M15_SUFFIX are only logged, with no toast.
    if (!name.contains(M15_SUFFIX)) {
        presenter()->showToast(::text(u"msg", u"wait") + QLatin1Char(' ') + QString::number(seconds) + QLatin1Char('s'),
                               DEFAULT_TOAST_MILLISECONDS);
    }
    return true;
}

nlohmann::ordered_json requestBody(const QString &dir, const QString &name, const DownloadOptions &options) {
    nlohmann::ordered_json body = {{"dir", dir.toStdString()}, {"name", name.toStdString()}};
    // Optional fields are sent only when set.
    if (options.minSz > 0) {
        body["min_size"] = options.minSz;
    }
    if (options.onlyFresh) {
        body["fresh"] = 1;
    }
    return body;
}

// Signed in: the session token to "/download"; otherwise a generated one to "/downloadeod".
QString endpointAndToken(HttpOptions &options) {
    options.jsonContent = true;
    if (!appData.mToken.isEmpty()) {
        return QStringLiteral("/download");
    }
    options.token = HttpOptions::Token::Given;
    // A fresh token is generated for each unsigned request.
    options.givenToken = generateDownloadToken(*QRandomGenerator::global()).toLatin1();
    return QStringLiteral("/downloadeod");
}

void showProgress(const QPointer<QObject> &target, const QString &shown, qint64 received, qint64 total) {
    auto *window = qobject_cast<DownloadStatusView *>(target.data());
    // The QPointer is null once the window is destroyed, and the cast is null for any other object
    // type.
    if (window == nullptr) {
        return; // closed meanwhile
    }
    // A percentage is shown when the total is known and not exceeded: 512 of 2048 bytes gives
    // "25%". Otherwise the raw byte count is shown with "b".
    if (total > 0 && total >= received) {
        window->setStatusText(
            shown + QLatin1Char(' ') +
            QString::number(std::lround(100.0 * static_cast<double>(received) / static_cast<double>(total))) +
            QLatin1Char('%'));
    } else {
        window->setStatusText(shown + QLatin1Char(' ') + QString::number(received) + QLatin1Char('b'));
    }
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("download: cannot write {}: {}", path, file.errorString());
        return false;
    }
    return true;
}

QCoro::Task<bool> onReply(HttpResult reply, QString name, bool keepGz) {
    // No response moves to a random server and, when connected, runs the serverSwitched hook.
    if (!reply.responded) {
        spdlog::error("download {}: no server response: {}", name, reply.error);
        presenter()->showToast(QStringLiteral("no server response"), NO_RESPONSE_TOAST_MS);
        switchServerRandomly();
        if (appData.isConnected() && downloadHooks().serverSwitched) {
            downloadHooks().serverSwitched();
        }
        co_return false;
    }
    // NOTHING_NEWER returns false but is only logged at info level, as a normal outcome.
    if (reply.status == NOTHING_NEWER) {
        spdlog::info("{} already up-to-date", name);
        co_return false;
    }
    if (reply.status == 429) {
        spdlog::error("download {}: too many downloads (429)", name);
        presenter()->showToast(::text(u"msg", u"download_rate_error"), DEFAULT_TOAST_MILLISECONDS);
        // Stamping the current tick makes rateLimited refuse every download for the next
        // RATE_LIMIT_TICKS ticks.
        appData.mRateLimitTick = appData.mTick;
        co_return false;
    }
    if (reply.status != 200) {
        spdlog::error("download {}: status {}", name, reply.status);
        co_return false;
    }
    if (!storeDownload(localNameOf(name), reply.body, keepGz)) {
        co_return false;
    }
    spdlog::info("downloaded {}", name);
    if (localNameOf(name) == SYMLIST_FILE && downloadHooks().symbolListChanged) {
        // The symbol-list hook is awaited before success is reported.
        co_await downloadHooks().symbolListChanged();
    }
    co_return true;
}

} // namespace

QString localNameOf(const QString &serverName) {
    // A leading '1' is stripped first, then GZ_SUFFIX: "1X" followed by GZ_SUFFIX becomes "X".
    QString name = serverName.startsWith(QLatin1Char('1')) ? serverName.mid(1) : serverName;
    return name.endsWith(GZ_SUFFIX) ? name.chopped(GZ_SUFFIX.size()) : name;
}

QString progressNameOf(const QString &serverName) {
    QString name = localNameOf(serverName);
    if (name.endsWith(M15_SUFFIX)) {
        // The last three characters are replaced by "idx" for display only.
        name = name.chopped(3) + QLatin1String("idx");
    }
    return name;
}

bool storeDownload(const QString &localName, const QByteArray &gzip, bool keepGz) {
    const std::optional<DownloadPaths> paths = downloadPaths(localName);
    if (!paths) {
        return false;
    }
    // Inflation is capped at maxReplyBytes and happens before any write, so bad data never
    // replaces the local copy.
    const std::optional<QByteArray> content = inflateAny(gzip, maxReplyBytes());
    if (!content) {
        spdlog::error("download {}: the file does not inflate; the local copy is kept", localName);
        return false;
    }
    // The compressed copy is written first; if that fails, the inflated file is not written
    // either.
    if (keepGz && !writeFile(paths->mGz, gzip)) {
        return false;
    }
    return writeFile(paths->mFile, *content);
}

QCoro::Task<bool> downloadFile(QString dir, QString name, DownloadOptions options) {
    // The name must end in GZ_SUFFIX, pass isSafeFileName and map to a known app file or symbol
    // file.
    if (!name.endsWith(GZ_SUFFIX) || !isSafeFileName(name) || !isDownloadName(localNameOf(name))) {
        spdlog::error("download: refused file name \"{}\"", printable(name));
        co_return false;
    }
    if (rateLimited(name)) {
        co_return false;
    }
    HttpOptions http;
    http.minBytesPerSecond = downloadRate;
    http.rateFloor = rateFloor;
    const QString endpoint = endpointAndToken(http);
    if (!options.window.isNull()) {
        // The window and the display name are captured by value, and each progress call checks
        // again that the window is still alive.
        http.progress = [window = options.window, shown = progressNameOf(name)](qint64 received, qint64 total) {
            showProgress(window, shown, received, total);
        };
    }
    spdlog::info("downloading {}/{}", dir, name);
    const HttpResult reply = co_await postRequest(endpoint, requestBody(dir, name, options), http);
    co_return co_await onReply(reply, name, options.keepGz);
}

qint64 minDownloadRate() {
    return downloadRate;
}

void setMinDownloadRate(qint64 bytesPerSecond) {
    downloadRate = bytesPerSecond;
}

RateFloor downloadRateFloor() {
    return rateFloor;
}

void setDownloadRateFloor(RateFloor floor) {
    rateFloor = floor;
}

DownloadHooks &downloadHooks() {
    // One static set of hooks shared by every download.
    static DownloadHooks hooks;
    return hooks;
}
