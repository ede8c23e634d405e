#include "settings.h"

#include "app/appfolder.h"
#include "app/symbollists.h"
#include "chart/mdicontroller.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/compression.h"
#include "core/deviceidentity.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "core/windowregistry.h"
#include "net/appconf.h"
#include "net/protectedfile.h"
#include "net/securestore.h"
#include "net/sessionhooks.h"
#include "platform/formfactor.h"
#include "signals/analytics.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <exception>

using json = nlohmann::ordered_json;

namespace {

constexpr qsizetype HISTORY_LIMIT = 30;
constexpr qsizetype HISTORY_KEPT = 25;
constexpr qsizetype MAX_ASSET_BYTES = 64 << 20;
const QString DEFAULT_SYMBOL = QStringLiteral("VN30F1M");

QString &preferencesFile() {
    static QString file;
    return file;
}

// Only the app's own files are named here; a name the folder's list does not know is a fault of
// this program, not of its input.
QString appPath(const QString &name) {
    const std::optional<QString> path = appFilePath(name);
    if (!path) {
        throw std::runtime_error("not a file of the app folder: " + name.toStdString());
    }
    return *path;
}

bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("settings: cannot write {}: {}", path, file.errorString());
        return false;
    }
    return true;
}

QByteArray readAsset(const QString &name) {
    QFile asset(QStringLiteral(":/assets/") + name);
    if (!asset.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no packaged " + name.toStdString());
    }
    return asset.readAll();
}

// One packaged list: its expanded form first, so a crash between the two writes copies again.
bool copyPackagedList(const QString &localName) {
    const QString gzName = localName + QStringLiteral(".gz");
    if (QFile::exists(appPath(gzName))) {
        return false;
    }
    const QByteArray gzip = readAsset(gzName);
    const std::optional<QByteArray> expanded = inflateAny(gzip, MAX_ASSET_BYTES);
    if (!expanded) {
        throw std::runtime_error("the packaged " + gzName.toStdString() + " does not inflate");
    }
    if (!writeWhole(appPath(localName), *expanded) || !writeWhole(appPath(gzName), gzip)) {
        throw std::runtime_error("cannot copy " + gzName.toStdString());
    }
    return true;
}

bool copyPackagedConf() {
    if (QFile::exists(appPath(APP_CONF_FILE))) {
        return false;
    }
    writeSecurely({QString::fromUtf8(readAsset(QStringLiteral("appv2.conf")))}, QString::fromLatin1(APP_CONF_FILE));
    return true;
}

void readOldFiles() {
    if (QFile::exists(appPath(LEGACY_APP_CONF_FILE)) && !QFile::remove(appPath(LEGACY_APP_CONF_FILE))) {
        spdlog::error("settings: cannot delete the old appv2.conf");
    }
    QFile market(appPath(MARKET_INFO_FILE));
    if (!market.exists()) {
        return;
    }
    if (!sessionHooks().makeDashboard) {
        spdlog::info("market_info kept for the dashboard, which is not installed");
        return;
    }
    if (market.open(QIODevice::ReadOnly)) {
        if (auto dashboard = sessionHooks().makeDashboard(QString::fromUtf8(market.readAll()))) {
            appData.mDashboard = std::move(dashboard);
        }
    }
}

QString secureValue(SecureStore &store, const QString &key) {
    return store.read(key).value_or(QString());
}

// The phone's account. The e-mail and the value stored under it are secrets of the account: only
// whether they are present reaches the log.
QCoro::Task<> readSecureStore(bool firstRun) {
    try {
        const std::shared_ptr<SecureStore> store = secureStore();
        if (!store) {
            co_return;
        }
        appData.mEmail = secureValue(*store, QStringLiteral("email"));
        appData.mPsw = secureValue(*store, QStringLiteral("psw"));
        appData.mDisplayName = secureValue(*store, QStringLiteral("displayName"));
        appData.mPhotoUrl = secureValue(*store, QStringLiteral("photoUrl"));
        if (!appData.mEmail.isEmpty()) {
            const QString provider = secureValue(*store, appData.mEmail);
            spdlog::info("secure store: account present, provider {}", provider.isEmpty() ? "missing" : "stored");
            appData.mProvider = provider.left(1);
        }
        appData.mManualLogin = secureValue(*store, QStringLiteral("manualLogin")) == QLatin1String("1");
        appData.mToken = secureValue(*store, QStringLiteral("api_token"));
        if (firstRun && !appData.mToken.isEmpty() && sessionHooks().getTopics) {
            if (!co_await sessionHooks().getTopics()) {
                co_await sessionHooks().getTopics();
            }
        }
        appData.mUserId = secureValue(*store, QStringLiteral("userId"));
        if (secureValue(*store, QStringLiteral("legacyAccSupport")) == QLatin1String("0")) {
            appData.mLegacyAccSupport = false;
        }
    } catch (const std::exception &error) {
        spdlog::error("secure store: {}", error.what());
    }
}

template <typename T>
std::optional<T> stored(const QSettings &store, const char *key) {
    const QVariant value = store.value(QString::fromLatin1(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    if (!value.canConvert<T>()) {
        spdlog::error("settings: \"{}\" is not readable; skipped", key);
        return std::nullopt;
    }
    return value.value<T>();
}

// A number stored as text (as a settings file keeps it) must read as a number.
template <typename T>
std::optional<T> storedNumber(const QSettings &store, const char *key) {
    const QVariant value = store.value(QString::fromLatin1(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        spdlog::error("settings: \"{}\" is not a number; skipped", key);
        return std::nullopt;
    }
    return static_cast<T>(number);
}

std::optional<bool> storedFlag(const QSettings &store, const char *key) {
    const std::optional<QString> text = stored<QString>(store, key);
    if (!text) {
        return std::nullopt;
    }
    if (*text != QLatin1String("true") && *text != QLatin1String("false")) {
        spdlog::error("settings: \"{}\" is not a bool; skipped", key);
        return std::nullopt;
    }
    return *text == QLatin1String("true");
}

// A colour is kept as "0x" and eight hexadecimal ARGB digits.
std::optional<QRgb> storedColour(const QSettings &store, const char *key) {
    const std::optional<QString> text = stored<QString>(store, key);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = text->mid(2).toUInt(&ok, 16);
    if (!text->startsWith(QLatin1String("0x")) || text->size() != 10 || !ok) {
        spdlog::error("settings: \"{}\" is not a colour; skipped", key);
        return std::nullopt;
    }
    return value;
}

QString colourText(QRgb colour) {
    return QStringLiteral("0x%1").arg(colour, 8, 16, QLatin1Char('0'));
}

void readPreferences(const QSettings &store) {
    appData.mSignalsNotiOption = storedFlag(store, "signalsOption").value_or(appData.mSignalsNotiOption);
    appData.mVNSignalsNotiOption = storedFlag(store, "vnSignalsOption").value_or(appData.mVNSignalsNotiOption);
    appData.mSymHistory = stored<QStringList>(store, "symHistory").value_or(appData.mSymHistory);
    appData.mShowDekstopTip = storedNumber<int>(store, "showDekstopTip").value_or(appData.mShowDekstopTip);
    if (!isMobile()) {
        appData.mUserId = stored<QString>(store, "userId").value_or(appData.mUserId);
        if (auto width = storedNumber<double>(store, "width")) {
            appData.mWidth = width;
        }
        if (auto height = storedNumber<double>(store, "height")) {
            appData.mHeight = height;
        }
    }
    appData.mLastRefreshAnaSiggen =
        storedNumber<int>(store, "lastRefreshAnaSiggen").value_or(appData.mLastRefreshAnaSiggen);
    appData.mWatchList = stored<QStringList>(store, "watchlist").value_or(appData.mWatchList);
    // The candle colours the settings page chose; a legacy settings file may set them later.
    if (const std::optional<QRgb> up = storedColour(store, "upBarColor")) {
        appData.setUpBarColor(*up);
    }
    if (const std::optional<QRgb> down = storedColour(store, "downBarColor")) {
        appData.setDownBarColor(*down);
    }
}

std::vector<ChartWindowSetting> readWindows(const QSettings &store) {
    if (const std::optional<QString> text = stored<QString>(store, "chartWindows")) {
        std::vector<ChartWindowSetting> windows = parseChartWindows(*text);
        spdlog::info("windows: {}", windows.size());
        return windows;
    }
    QFile legacy(appPath(LEGACY_SETTINGS_FILE));
    if (legacy.exists() && legacy.open(QIODevice::ReadOnly)) {
        if (std::optional<ChartWindowSetting> window = convertLegacySettings(legacy.readAll())) {
            return {*window};
        }
    }
    return {};
}

// The master carries the side menu and cannot be closed: a layout whose master entry was lost
// makes its first window the master, so that one window always stays.
void keepOneMaster(std::vector<ChartWindowSetting> &windows) {
    if (windows.empty()) {
        ChartWindowSetting first;
        first.sym = DEFAULT_SYMBOL;
        first.isMaster = true;
        windows.push_back(first);
        return;
    }
    const bool hasMaster = std::any_of(windows.begin(), windows.end(), [](const auto &w) { return w.isMaster; });
    if (!hasMaster) {
        spdlog::error("settings: no master window stored; the first window becomes it");
        windows.front().isMaster = true;
    }
}

QRgb legacyColour(const json &object, const char *key, QRgb fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return fallback;
    }
    const QString text = QString::fromStdString(found->get<std::string>());
    bool ok = false;
    const uint value = text.mid(2).toUInt(&ok, 16);
    return text.startsWith(QLatin1String("0x")) && ok ? value : fallback;
}

template <typename T>
T legacyValue(const json &object, const char *key, T fallback) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    try {
        return found->get<T>();
    } catch (const json::exception &) {
        spdlog::error("old settings: \"{}\" has the wrong type; its default is used", key);
        return fallback;
    }
}

template <typename T>
void writeWhenChanged(QSettings &store, const char *key, const T &value) {
    const QString name = QString::fromLatin1(key);
    if (store.value(name) != QVariant::fromValue(value)) {
        store.setValue(name, QVariant::fromValue(value));
    }
}

// A number written by an earlier run reads back as text from a settings file: compare numbers.
void writeNumberWhenChanged(QSettings &store, const char *key, double value) {
    const QString name = QString::fromLatin1(key);
    bool ok = false;
    const double old = store.value(name).toDouble(&ok);
    if (!ok || old != value) {
        store.setValue(name, value);
    }
}

void writeAll(QSettings &store) {
    if (!appData.mSymHistory.isEmpty()) {
        appData.mSymHistory = trimmedSymHistory(appData.mSymHistory);
        if (store.value(QStringLiteral("symHistory")).toStringList() != appData.mSymHistory) {
            store.setValue(QStringLiteral("symHistory"), appData.mSymHistory);
        }
    }
    if (store.value(QStringLiteral("watchlist")).toStringList() != appData.mWatchList) {
        store.setValue(QStringLiteral("watchlist"), appData.mWatchList);
    }
    writeNumberWhenChanged(store, "showDekstopTip", appData.mShowDekstopTip);
    writeWhenChanged(store, "upBarColor", colourText(appData.mUpBarColor));
    writeWhenChanged(store, "downBarColor", colourText(appData.mDownBarColor));
    if (!isMobile()) {
        if (!appData.mUserId.isEmpty() && !appData.mToken.isEmpty()) {
            writeWhenChanged(store, "userId", appData.mUserId);
        }
        if (appData.mWidth && appData.mHeight) {
            writeNumberWhenChanged(store, "width", *appData.mWidth);
            writeNumberWhenChanged(store, "height", *appData.mHeight);
        }
    }
    if (auto *manager = dynamic_cast<MdiController *>(appData.mMdiController)) {
        const QString text = chartWindowsText(manager->settingTexts());
        spdlog::info("setting {}", text.size());
        writeWhenChanged(store, "chartWindows", text);
    }
}

} // namespace

std::unique_ptr<QSettings> openPreferences() {
    if (preferencesFile().isEmpty()) {
        return std::make_unique<QSettings>(QStringLiteral("Tessaro"), QStringLiteral("Tessaro"));
    }
    return std::make_unique<QSettings>(preferencesFile(), QSettings::IniFormat);
}

void setPreferencesFile(const QString &file) {
    preferencesFile() = file;
}

bool copyPackagedFiles() {
    bool all = false;
    try {
        const bool symlist = copyPackagedList(SYMLIST_FILE);
        const bool syminfo = copyPackagedList(SYMINFO_FILE);
        const bool conf = copyPackagedConf();
        all = symlist && syminfo && conf;
        if (all) {
            spdlog::info("copied symlist, syminfo and appv2.conf");
        }
        readOldFiles();
    } catch (const std::exception &error) {
        spdlog::error("first-run copy: {}", error.what());
    }
    return all;
}

QCoro::Task<std::vector<ChartWindowSetting>> readSettings() {
    std::vector<ChartWindowSetting> windows;
    try {
        if (appData.mAppDocDir.isEmpty()) {
            getAppDocDir();
        }
        getDeviceId();
        const bool firstRun = copyPackagedFiles();
        if (isMobile()) {
            co_await readSecureStore(firstRun);
        }
        co_await getSymListInfo();
        appData.mAnalytics = readStoredAnalytics();
        const std::unique_ptr<QSettings> store = openPreferences();
        readPreferences(*store);
        windows = readWindows(*store);
    } catch (const std::exception &error) {
        spdlog::error("readSettings: {}", error.what());
    }
    keepOneMaster(windows);
    co_return windows;
}

bool writeSettings() {
    if (!appData.mToSaveSetting) {
        return false;
    }
    // Cleared before the state is read: a change made from here on is written by the next call.
    appData.mToSaveSetting = false;
    try {
        if (appData.mAppDocDir.isEmpty()) {
            getAppDocDir();
        }
        const std::unique_ptr<QSettings> store = openPreferences();
        writeAll(*store);
        store->sync();
        if (store->status() != QSettings::NoError) {
            spdlog::error("writeSettings: the store {} was not written", store->fileName());
            appData.mToSaveSetting = true;
            return false;
        }
        return true;
    } catch (const std::exception &error) {
        spdlog::error("writeSettings: {}", error.what());
        appData.mToSaveSetting = true;
        return false;
    }
}

std::vector<ChartWindowSetting> parseChartWindows(const QString &text) {
    std::vector<ChartWindowSetting> windows;
    const json object = json::parse(text.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        spdlog::error("settings: \"chartWindows\" is not a JSON object; the default window is used");
        return windows;
    }
    for (const auto &[key, value] : object.items()) {
        if (!value.is_string()) {
            spdlog::error("settings: window \"{}\" is not a text; skipped", printable(QString::fromStdString(key)));
            continue;
        }
        std::optional<ChartWindowSetting> window =
            ChartWindowSetting::fromText(QString::fromStdString(value.get<std::string>()));
        if (!window) {
            spdlog::error("settings: window \"{}\" skipped", printable(QString::fromStdString(key)));
            continue;
        }
        if (!isSafeFileName(window->sym)) {
            spdlog::error("settings: window \"{}\" names no symbol file (\"{}\"); skipped",
                          printable(QString::fromStdString(key)), printable(window->sym));
            continue;
        }
        windows.push_back(std::move(*window));
    }
    return windows;
}

QString chartWindowsText(const QStringList &windowTexts) {
    json object = json::object();
    for (qsizetype i = 0; i < windowTexts.size(); ++i) {
        object[std::to_string(i)] = windowTexts[i].toStdString();
    }
    return QString::fromStdString(object.dump());
}

std::optional<ChartWindowSetting> convertLegacySettings(const QByteArray &bytes) {
    json object = json::parse(bytes.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        spdlog::error("old settings: tessaro.json is not a JSON object; ignored");
        return std::nullopt;
    }
    if (object.contains("tessaro") && object["tessaro"].is_object()) {
        object = json(object["tessaro"]);
    }
    json map = json::object();
    map["hBarsRatio"] = legacyValue<double>(object, "HBarsRatio", 0.0);
    map["isMaster"] = true;
    if (legacyValue<int>(object, "RECENT_SYMS_COUNT", 0) > 0) {
        const std::string name = legacyValue<std::string>(object, "SYM1.NAME", "");
        if (isSafeFileName(QString::fromStdString(name))) {
            map["sym"] = name;
        } else {
            spdlog::error("old settings: \"{}\" names no symbol file; ignored",
                          printable(QString::fromStdString(name)));
        }
    }
    map["tf"] = legacyValue<std::string>(object, "TF", "D1");
    map["barDrawSzIdx"] = legacyValue<int>(object, "BarDrawSzIdx", 1);
    map["useAllPatterns"] = legacyValue<bool>(object, "useAllPatterns", false);
    map["pattern"] = legacyValue<json>(object, "pattern", json::object());
    map["tableOffsetX"] = legacyValue<double>(object, "tableOffsetX", 0.0);
    map["tableOffsetY"] = legacyValue<double>(object, "tableOffsetY", -1.0);
    appData.setUpBarColor(legacyColour(object, "UpBarColor", 0xffffffff));
    appData.setDownBarColor(legacyColour(object, "DownBarColor", 0xff000000));
    if (object.contains("showDekstopTip")) {
        appData.mShowDekstopTip = legacyValue<int>(object, "showDekstopTip", appData.mShowDekstopTip);
    }
    // The old file kept its indicator keys among everything else: only theirs are restored.
    json idc = json::object();
    for (const auto &[key, value] : object.items()) {
        if (key.rfind("idc.", 0) == 0 && (value.is_boolean() || value.is_string())) {
            idc[key] = value;
        }
    }
    map["idc"] = idc;
    std::optional<ChartWindowSetting> window = ChartWindowSetting::fromMap(map);
    if (window && !map.contains("sym")) {
        window->sym.clear();
    }
    return window;
}

QStringList trimmedSymHistory(const QStringList &history) {
    return history.size() > HISTORY_LIMIT ? history.mid(history.size() - HISTORY_KEPT) : history;
}
