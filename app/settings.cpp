/*
 * Restores and saves what the program keeps between runs. readSettings runs the start-up steps in
 * a fixed order: find the app folder and the device id, copy the packaged lists and configuration
 * when they are missing, read the phone's secure store, load the symbol lists, then read the
 * preference store and the chart window layout. The layout always comes back with exactly one
 * master window. Each stored value goes through a checker that logs a value breaking its rule and
 * removes it, so a bad value is met once and then gone. writeSettings runs only when
 * appData.mToSaveSetting is set, and writes a key only when its value differs from the stored one.
 */
#include "settings.h"

#include "app/accountinput.h"
#include "app/appfolder.h"
#include "app/symbollists.h"
#include "chart/apptheme.h"
#include "chart/mdicontroller.h"
#include "chart/viewport.h"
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
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <type_traits>

using json = nlohmann::ordered_json;

namespace {

// Past 30 entries the history is cut to 25, so it takes six more symbols before the next cut
// rather than one per symbol.
constexpr qsizetype HISTORY_LIMIT = 30;
constexpr qsizetype HISTORY_KEPT = 25;
// The size limit handed to inflateAny for an expanded packaged list: 64 << 20 bytes, that is 64
// MiB.
constexpr qsizetype MAX_ASSET_BYTES = 64 << 20;
constexpr qsizetype COLOUR_TEXT_LENGTH = 10;
// At most 18 digits always fit a signed 64-bit number, whose largest value has 19 digits.
constexpr qsizetype MAX_USER_ID_DIGITS = 18;
// Upper bound of "lastRefreshAnaSiggen" as a yyyymmdd day; it is a double because storedNumber
// takes its range as doubles.
constexpr double LAST_DAY = 99991231; // yyyymmdd
// Each window holds its series, indicators and widgets: a layout of thousands (a damaged or a
// hand-made file) would take minutes and all memory to open.
constexpr size_t MAX_WINDOWS = 50;
// Symbol of the one window made when no layout could be read.
const QString DEFAULT_SYMBOL = QStringLiteral("VN30F1M");

// Used as both organisation and application name of the platform store, and as the folder and file
// name of the INI file on Linux.
const QString STORE_NAME = QStringLiteral("Tessaro");

// A function-local static, so the path is built on first use; it stays empty until
// setPreferencesFile is called, and openPreferences then uses the platform store.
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

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves any earlier file whole.
bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("settings: cannot write {}: {}", path, file.errorString());
        return false;
    }
    return true;
}

// Reads from the Qt resource system; a missing asset throws, and copyPackagedFiles catches it and
// logs it.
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
    // The ".gz" copy is written last, so its presence marks a finished copy; when it exists,
    // nothing is read or written.
    if (QFile::exists(appPath(gzName))) {
        return false;
    }
    const QByteArray gzip = readAsset(gzName);
    const std::optional<QByteArray> expanded = inflateAny(gzip, MAX_ASSET_BYTES);
    if (!expanded) {
        throw std::runtime_error("the packaged " + gzName.toStdString() + " does not inflate");
    }
    // If the expanded write fails, the ".gz" is not written, so the next start copies both again.
    if (!writeWhole(appPath(localName), *expanded) || !writeWhole(appPath(gzName), gzip)) {
        throw std::runtime_error("cannot copy " + gzName.toStdString());
    }
    return true;
}

// Returns false when the configuration is already present, which makes copyPackagedFiles report a
// run that is not the first.
bool copyPackagedConf() {
    if (QFile::exists(appPath(APP_CONF_FILE))) {
        return false;
    }
    // The packaged text goes through writeSecurely under APP_CONF_FILE instead of a plain copy,
    // unlike the two lists.
    writeSecurely({QString::fromUtf8(readAsset(QStringLiteral("appv2.conf")))}, QString::fromLatin1(APP_CONF_FILE));
    return true;
}

// Runs on every start, not only the first: the old configuration is deleted if it is still there,
// and market_info is handed to the dashboard hook when that hook is set.
void readOldFiles() {
    if (QFile::exists(appPath(LEGACY_APP_CONF_FILE)) && !QFile::remove(appPath(LEGACY_APP_CONF_FILE))) {
        spdlog::error("settings: cannot delete the old appv2.conf");
    }
    QFile market(appPath(MARKET_INFO_FILE));
    if (!market.exists()) {
        return;
    }
    // Without the hook the file is left in place, so a later run that has the dashboard can still
    // read it.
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

// An absent key reads as an empty string, so each appData member below becomes empty, not
// unchanged, when its key is missing.
QString secureValue(SecureStore &store, const QString &key) {
    return store.read(key).value_or(QString());
}

// The phone's account. The e-mail and the value stored under it are secrets of the account: only
// whether they are present reaches the log.
QCoro::Task<> readSecureStore(bool firstRun) {
    try {
        // With no secure store on this device, every member keeps its value.
        const std::shared_ptr<SecureStore> store = secureStore();
        if (!store) {
            co_return;
        }
        appData.mEmail = secureValue(*store, QStringLiteral("email"));
        appData.mPsw = secureValue(*store, QStringLiteral("psw"));
        appData.mDisplayName = secureValue(*store, QStringLiteral("displayName"));
        appData.mPhotoUrl = secureValue(*store, QStringLiteral("photoUrl"));
        // The provider is stored under the e-mail itself as key, so it can only be looked up once
        // an e-mail is present.
        if (!appData.mEmail.isEmpty()) {
            const QString provider = secureValue(*store, appData.mEmail);
            spdlog::info("secure store: account present, provider {}", provider.isEmpty() ? "missing" : "stored");
            // Only the first character of the stored provider is kept.
            appData.mProvider = provider.left(1);
        }
        appData.mManualLogin = secureValue(*store, QStringLiteral("manualLogin")) == QLatin1String("1");
        appData.mToken = secureValue(*store, QStringLiteral("api_token"));
        // Only on a first run with a stored token; if the first getTopics call reports failure, it
        // is tried once more and that second result is not checked.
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

// A stored value that breaks its rule is logged and removed, so the store is clean after this read
// and the key reads as absent: the member keeps its initial value.
void refuse(QSettings &store, const char *key, const std::string &why) {
    spdlog::error("settings: \"{}\" {}; removed", key, why);
    store.remove(QString::fromLatin1(key));
}

// The generic reader: an absent key gives no value without any log, and a value QVariant cannot
// convert to T is logged and removed.
template <typename T>
std::optional<T> stored(QSettings &store, const char *key) {
    const QVariant value = store.value(QString::fromLatin1(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    // canConvert only tells whether a conversion exists, so a text that converts to an empty or
    // zero T still passes; the typed readers below add their own checks.
    if (!value.canConvert<T>()) {
        refuse(store, key, "is not readable");
        return std::nullopt;
    }
    return value.value<T>();
}

// A number stored as text (as a settings file keeps it) must read as a finite number in its range,
// and as a whole one for an integer: a cast of anything else is undefined.
template <typename T>
std::optional<T> storedNumber(QSettings &store, const char *key, double lowest, double highest) {
    const QVariant value = store.value(QString::fromLatin1(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        refuse(store, key, "is not a number");
        return std::nullopt;
    }
    // Written as !(in range) so that NaN, which fails every comparison, is also refused. For
    // example, showDekstopTip "2" is out of 0..1, and "1.5" for an int fails the trunc test.
    if (!(number >= lowest && number <= highest) || (std::is_integral_v<T> && std::trunc(number) != number)) {
        refuse(store, key,
               fmt::format("of {} is not a {} from {} to {}", number, std::is_integral_v<T> ? "whole number" : "number",
                           lowest, highest));
        return std::nullopt;
    }
    // Reached only for a finite value inside the range, and for an integer type only for a whole
    // one, so the cast is defined.
    return static_cast<T>(number);
}

// A settings file keeps bools as the words "true" or "false"; "1", "yes" or "True" are refused and
// removed.
std::optional<bool> storedFlag(QSettings &store, const char *key) {
    const std::optional<QString> text = stored<QString>(store, key);
    if (!text) {
        return std::nullopt;
    }
    if (*text != QLatin1String("true") && *text != QLatin1String("false")) {
        refuse(store, key, "is not a bool");
        return std::nullopt;
    }
    return *text == QLatin1String("true");
}

// A colour is exactly "0x" and eight hexadecimal ARGB digits: no sign, no blank, no shorter form.
std::optional<QRgb> colourFromText(const QString &text) {
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // For example, "0xff00ff00" passes; "0xfff", "ff00ff00" and "0x-f00ff00" fail the length,
    // prefix or digit test.
    if (text.size() != COLOUR_TEXT_LENGTH || !text.startsWith(QLatin1String("0x")) ||
        !std::all_of(text.begin() + 2, text.end(), isHexDigit)) {
        return std::nullopt;
    }
    // Eight hexadecimal digits fit 32 bits, so toUInt cannot overflow here.
    return text.mid(2).toUInt(nullptr, 16);
}

std::optional<QRgb> storedColour(QSettings &store, const char *key) {
    const std::optional<QString> text = stored<QString>(store, key);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<QRgb> colour = colourFromText(*text);
    if (!colour) {
        refuse(store, key, "is not a colour");
    }
    return colour;
}

// The theme chosen from the View menu or the settings page: one of its three words.
std::optional<Theme> storedTheme(QSettings &store) {
    const std::optional<QString> word = stored<QString>(store, "theme");
    if (!word) {
        return std::nullopt;
    }
    const std::optional<Theme> theme = themeFromText(*word);
    if (!theme) {
        refuse(store, "theme", "is not light, dark or system (\"" + printableHead(*word).toStdString() + "\")");
    }
    return theme;
}

// The inverse of colourFromText: the value is padded to eight digits, so 0xff gives "0x000000ff",
// which reads back unchanged.
QString colourText(QRgb colour) {
    return QStringLiteral("0x%1").arg(colour, 8, 16, QLatin1Char('0'));
}

// The paired account's id goes to the server as a 64-bit number.
std::optional<QString> storedUserId(QSettings &store) {
    const std::optional<QString> id = stored<QString>(store, "userId");
    // An id over 18 digits or not integer text is removed. An absent key passes through as no
    // value, and an empty text is left to isIntegerText.
    if (id && (id->size() > MAX_USER_ID_DIGITS || !isIntegerText(*id))) {
        refuse(store, "userId", "is not a user id");
        return std::nullopt;
    }
    return id;
}

// Symbol names pass the check the loader applies before it names a file or asks a server; the
// names that fail are dropped and the list is stored without them.
std::optional<QStringList> storedNames(QSettings &store, const char *key) {
    std::optional<QStringList> names = stored<QStringList>(store, key);
    if (!names) {
        return std::nullopt;
    }
    const qsizetype before = names->size();
    // Unlike the scalar readers, a bad name does not cost the whole key: the remaining names are
    // written back so the next read finds a clean list.
    names->removeIf([](const QString &name) { return !isSymbolFileName(name); });
    if (names->size() != before) {
        spdlog::error("settings: \"{}\" held {} names that name no symbol; removed", key, before - names->size());
        store.setValue(QString::fromLatin1(key), *names);
    }
    return names;
}

// The lists after the first; a damaged value is logged and removed, and leaves one list.
void readWatchLists(QSettings &store) {
    const std::optional<QString> text = stored<QString>(store, "watchlists");
    if (!text) {
        return;
    }
    // On success the first list's name and the other lists replace the appData members; on failure
    // only the key is removed, and the members keep their values.
    if (const std::optional<StoredWatchLists> lists = parseWatchLists(*text)) {
        appData.mWatchListName = lists->mFirstName;
        appData.mOtherWatchLists = lists->mOthers;
    } else {
        store.remove(QStringLiteral("watchlists"));
    }
}

// Each member takes its stored value when there is a valid one and otherwise keeps the value it
// had, through value_or or an if.
void readPreferences(QSettings &store) {
    appData.mSignalsNotiOption = storedFlag(store, "signalsOption").value_or(appData.mSignalsNotiOption);
    appData.mVNSignalsNotiOption = storedFlag(store, "vnSignalsOption").value_or(appData.mVNSignalsNotiOption);
    if (const std::optional<QStringList> history = storedNames(store, "symHistory")) {
        appData.mSymHistory = trimmedSymHistory(*history);
    }
    // Stored as an int in 0..1, not as "true"/"false" like the flags.
    appData.mShowDekstopTip = storedNumber<int>(store, "showDekstopTip", 0, 1).value_or(appData.mShowDekstopTip);
    // Window size, data window and user id are read only off mobile; on mobile the user id comes
    // from the secure store.
    if (!isMobile()) {
        appData.mDataWindowShown = storedFlag(store, "dataWindowShown").value_or(appData.mDataWindowShown);
        appData.mUserId = storedUserId(store).value_or(appData.mUserId);
        if (auto width = storedNumber<double>(store, "width", MIN_WINDOW_WIDTH, MAX_WINDOW_EXTENT)) {
            appData.mWidth = width;
        }
        if (auto height = storedNumber<double>(store, "height", MIN_WINDOW_HEIGHT, MAX_WINDOW_EXTENT)) {
            appData.mHeight = height;
        }
    }
    appData.mLastRefreshAnaSiggen =
        storedNumber<int>(store, "lastRefreshAnaSiggen", 0, LAST_DAY).value_or(appData.mLastRefreshAnaSiggen);
    appData.mWatchList = storedNames(store, "watchlist").value_or(appData.mWatchList);
    readWatchLists(store);
    // The candle colours the settings page chose; a legacy settings file may set them later.
    if (const std::optional<QRgb> up = storedColour(store, "upBarColor")) {
        appData.setUpBarColor(*up);
    }
    if (const std::optional<QRgb> down = storedColour(store, "downBarColor")) {
        appData.setDownBarColor(*down);
    }
    // With no valid stored theme, the current theme is applied again, so applyTheme runs on every
    // read.
    applyTheme(storedTheme(store).value_or(currentTheme()));
}

// Any failed entry yields no value. The caller counts that as a cleaned layout, and fromText may
// set repaired for an entry it could still use.
std::optional<ChartWindowSetting> parseWindowEntry(const std::string &key, const json &value, bool &repaired) {
    if (!value.is_string()) {
        spdlog::error("settings: window \"{}\" is not a text; skipped", printableHead(QString::fromStdString(key)));
        return std::nullopt;
    }
    // The entry's JSON value is itself text; ChartWindowSetting parses that text.
    std::optional<ChartWindowSetting> window =
        ChartWindowSetting::fromText(QString::fromStdString(value.get<std::string>()), &repaired);
    if (!window) {
        spdlog::error("settings: window \"{}\" skipped", printableHead(QString::fromStdString(key)));
        return std::nullopt;
    }
    if (!isSymbolFileName(window->sym)) {
        spdlog::error("settings: window \"{}\" names no symbol file (\"{}\"); skipped",
                      printableHead(QString::fromStdString(key)), printableHead(window->sym));
        return std::nullopt;
    }
    return window;
}

// The master is kept wherever it was stored; the other windows in stored order up to the limit.
void keepWindowLimit(std::vector<ChartWindowSetting> &windows) {
    if (windows.size() <= MAX_WINDOWS) {
        return;
    }
    // The first master counts; keepOneMaster turns any later one into an ordinary window.
    const auto master = std::find_if(windows.begin(), windows.end(), [](const auto &w) { return w.isMaster; });
    const bool masterBeyond =
        master != windows.end() && master - windows.begin() >= static_cast<ptrdiff_t>(MAX_WINDOWS);
    // Example: 60 windows with the master at index 55 keep indexes 0 to 48 and then the master, 50
    // in all; with the master at index 10, the first 50 are kept as they stand.
    std::vector<ChartWindowSetting> kept(windows.begin(),
                                         windows.begin() + (masterBeyond ? MAX_WINDOWS - 1 : MAX_WINDOWS));
    if (masterBeyond) {
        kept.push_back(*master);
    }
    spdlog::error("settings: {} windows stored, {} opened; the others are dropped", windows.size(), kept.size());
    windows = std::move(kept);
    // The shortened layout is stored on the next write, so the dropped windows do not come back.
    appData.mToSaveSetting = true;
}

std::vector<ChartWindowSetting> readWindows(const QSettings &store) {
    const QVariant text = store.value(QStringLiteral("chartWindows"));
    // Only when the store has no "chartWindows" key is the older settings file tried; an empty or
    // broken stored layout does not fall back to it.
    if (text.isValid()) {
        std::vector<ChartWindowSetting> windows = parseChartWindows(text.toString());
        spdlog::info("windows: {}", windows.size());
        keepWindowLimit(windows);
        return windows;
    }
    // The legacy file gives at most one window, and the file is not deleted here.
    QFile legacy(appPath(LEGACY_SETTINGS_FILE));
    if (legacy.exists() && legacy.open(QIODevice::ReadOnly)) {
        if (std::optional<ChartWindowSetting> window = convertLegacySettings(legacy.readAll())) {
            return {*window};
        }
    }
    return {};
}

// The master carries the side menu and cannot be closed: a layout whose master entry was lost
// makes its first window the master, so that one window always stays; of several, the first stays
// the master.
void keepOneMaster(std::vector<ChartWindowSetting> &windows) {
    // This case does not set mToSaveSetting: the default window is stored only once something else
    // asks for a write.
    if (windows.empty()) {
        ChartWindowSetting first;
        first.sym = DEFAULT_SYMBOL;
        first.isMaster = true;
        windows.push_back(first);
        return;
    }
    const auto master = std::find_if(windows.begin(), windows.end(), [](const auto &w) { return w.isMaster; });
    if (master == windows.end()) {
        spdlog::error("settings: no master window stored; the first window becomes it");
        windows.front().isMaster = true;
        appData.mToSaveSetting = true;
        return;
    }
    // Search continues after the first master, so the first stays master and each later one is
    // cleared.
    for (auto other = std::next(master); other != windows.end(); ++other) {
        if (other->isMaster) {
            spdlog::error("settings: a second master window ({}) is an ordinary window", other->sym);
            other->isMaster = false;
            appData.mToSaveSetting = true;
        }
    }
}

// A missing key, a value that is not text, or a text colourFromText refuses all give the fallback.
QRgb legacyColour(const json &object, const char *key, QRgb fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return fallback;
    }
    return colourFromText(QString::fromStdString(found->get<std::string>())).value_or(fallback);
}

template <typename T>
T legacyValue(const json &object, const char *key, T fallback) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    // bool is integral too, but is left out so that it goes straight to get<bool>, which throws
    // for a non-boolean and is caught below.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A real, or a whole number past the type, would be cast out of its range.
        if (!found->is_number_integer() || found->get<double>() < std::numeric_limits<T>::min() ||
            found->get<double>() > std::numeric_limits<T>::max()) {
            spdlog::error("old settings: \"{}\" is no integer in range; its default is used", key);
            return fallback;
        }
    }
    // nlohmann's get throws json::exception on a type mismatch; that is turned into the fallback.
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
    // Comparing first avoids a setValue, and so a rewrite of the store file, when nothing changed.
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

// Writes every key readPreferences reads, with the same text forms, so the next start reads back
// the same values.
void writeAll(QSettings &store) {
    if (!appData.mSymHistory.isEmpty()) {
        // The trimmed history also replaces the one in memory.
        appData.mSymHistory = trimmedSymHistory(appData.mSymHistory);
        if (store.value(QStringLiteral("symHistory")).toStringList() != appData.mSymHistory) {
            store.setValue(QStringLiteral("symHistory"), appData.mSymHistory);
        }
    }
    if (store.value(QStringLiteral("watchlist")).toStringList() != appData.mWatchList) {
        store.setValue(QStringLiteral("watchlist"), appData.mWatchList);
    }
    // The key is written when there are lists to keep, or when it exists already, so emptied lists
    // overwrite the stored ones rather than leaving them.
    if (!appData.mOtherWatchLists.empty() || !appData.mWatchListName.isEmpty() ||
        store.contains(QStringLiteral("watchlists"))) {
        writeWhenChanged(store, "watchlists", watchListsText({appData.mWatchListName, appData.mOtherWatchLists}));
    }
    writeNumberWhenChanged(store, "showDekstopTip", appData.mShowDekstopTip);
    writeWhenChanged(store, "upBarColor", colourText(appData.mUpBarColor));
    writeWhenChanged(store, "downBarColor", colourText(appData.mDownBarColor));
    writeWhenChanged(store, "theme", themeText(currentTheme()));
    if (!isMobile()) {
        writeWhenChanged(store, "dataWindowShown",
                         appData.mDataWindowShown ? QStringLiteral("true") : QStringLiteral("false"));
        // The user id is stored only alongside a token.
        if (!appData.mUserId.isEmpty() && !appData.mToken.isEmpty()) {
            writeWhenChanged(store, "userId", appData.mUserId);
        }
        // Both sizes are written only when both are known, so a stored width never lacks its
        // height.
        if (appData.mWidth && appData.mHeight) {
            writeNumberWhenChanged(store, "width", *appData.mWidth);
            writeNumberWhenChanged(store, "height", *appData.mHeight);
        }
    }
    // Without an MdiController, for example before the windows exist, the stored layout is left as
    // it was.
    if (auto *manager = dynamic_cast<MdiController *>(appData.mMdiController)) {
        const QString text = chartWindowsText(manager->settingTexts());
        spdlog::info("setting {}", text.size());
        writeWhenChanged(store, "chartWindows", text);
    }
}

} // namespace

// setPreferencesFile must be called before the first call for the given file to be used.
std::unique_ptr<QSettings> openPreferences() {
    // A file given with setPreferencesFile is always opened as INI, on every platform.
    if (!preferencesFile().isEmpty()) {
        return std::make_unique<QSettings>(preferencesFile(), QSettings::IniFormat);
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The platform's store is an INI file in the user's configuration folder, named as QSettings
    // names it; it is opened by its name, since QSettings' user-scope folder is the app folder now.
    return std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                           QStringLiteral("/%1/%1.conf").arg(STORE_NAME),
                                       QSettings::IniFormat);
#else
    return std::make_unique<QSettings>(STORE_NAME, STORE_NAME);
#endif
}

// Must run after the app folder is known. QSettings::setPath affects QSettings objects created
// later, so an earlier one keeps its old place.
void keepToolkitSettingsInAppFolder() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (appData.mAppDocDir.isEmpty()) {
        spdlog::error("settings: no app folder yet for the toolkit's settings");
        return;
    }
    // Both formats are redirected because on Unix a QSettings in native format is also an INI
    // file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, appData.mAppDocDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, appData.mAppDocDir);
#endif
}

// Only changes the path; an already opened store keeps its file.
void setPreferencesFile(const QString &file) {
    preferencesFile() = file;
}

// A throw in any step, including readOldFiles, is logged and leaves the result false, so a partial
// first copy does not count as a first run.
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
        // Runs after the copies whether or not they were all needed.
        readOldFiles();
    } catch (const std::exception &error) {
        spdlog::error("first-run copy: {}", error.what());
    }
    return all;
}

// A failure in any step is logged and skips the rest: windows stay as they were when the throw
// happened, and keepOneMaster still gives at least one window.
QCoro::Task<std::vector<ChartWindowSetting>> readSettings() {
    std::vector<ChartWindowSetting> windows;
    try {
        // The app folder is looked up only when earlier code has not set it.
        if (appData.mAppDocDir.isEmpty()) {
            getAppDocDir();
        }
        getDeviceId();
        // firstRun gates the retried topic fetch in readSecureStore, so the copy must come before
        // it.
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
    // Outside the try, so it also runs after a failure.
    keepOneMaster(windows);
    co_return windows;
}

// Returns true only when the store reports no error after sync.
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
        // openPreferences runs inside the try, and a throw from it or from writeAll sets the flag
        // again.
        const std::unique_ptr<QSettings> store = openPreferences();
        writeAll(*store);
        store->sync();
        // sync writes the file; status tells whether that and the earlier read succeeded.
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

// Returns an empty list on unparsable text and sets mToSaveSetting, so the default window that
// keepOneMaster adds replaces the bad text.
std::vector<ChartWindowSetting> parseChartWindows(const QString &text) {
    std::vector<ChartWindowSetting> windows;
    // The non-throwing parse: broken text gives a discarded value instead of an exception.
    const json object = json::parse(text.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        spdlog::error("settings: \"chartWindows\" is not a JSON object; the default window is used");
        appData.mToSaveSetting = true;
        return windows;
    }
    bool cleaned = false;
    // ordered_json keeps the keys in text order, so windows come back in the order they were
    // written, not sorted by key.
    for (const auto &[key, value] : object.items()) {
        bool repaired = false;
        std::optional<ChartWindowSetting> window = parseWindowEntry(key, value, repaired);
        // A skipped or repaired entry marks the layout for rewriting, and the next write stores
        // only the windows that were kept.
        cleaned = cleaned || repaired || !window;
        if (window) {
            windows.push_back(std::move(*window));
        }
    }
    if (cleaned) {
        appData.mToSaveSetting = true;
    }
    return windows;
}

QString chartWindowsText(const QStringList &windowTexts) {
    json object = json::object();
    for (qsizetype i = 0; i < windowTexts.size(); ++i) {
        // Positions become keys "0", "1" and so on, in list order; ordered_json keeps that order
        // in the dump, so "10" follows "9".
        object[std::to_string(i)] = windowTexts[i].toStdString();
    }
    return QString::fromStdString(object.dump());
}

// Builds the map that fromMap takes from the old flat keys. Missing or bad values take defaults,
// and the colours and tip choice are applied to appData at once.
std::optional<ChartWindowSetting> convertLegacySettings(const QByteArray &bytes) {
    json object = json::parse(bytes.toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        spdlog::error("old settings: tessaro.json is not a JSON object; ignored");
        return std::nullopt;
    }
    // A file that wraps its keys in a "tessaro" object is read from inside it.
    if (object.contains("tessaro") && object["tessaro"].is_object()) {
        object = json(object["tessaro"]);
    }
    json map = json::object();
    map["hBarsRatio"] = legacyValue<double>(object, "HBarsRatio", 0.0);
    map["isMaster"] = true;
    // A symbol is taken only when the old file recorded at least one recent symbol.
    if (legacyValue<int>(object, "RECENT_SYMS_COUNT", 0) > 0) {
        const std::string name = legacyValue<std::string>(object, "SYM1.NAME", "");
        if (isSymbolFileName(QString::fromStdString(name))) {
            map["sym"] = name;
        } else {
            spdlog::error("old settings: \"{}\" names no symbol file; ignored",
                          printableHead(QString::fromStdString(name)));
        }
    }
    map["tf"] = legacyValue<std::string>(object, "TF", "D1");
    map["barDrawSzIdx"] = legacyValue<int>(object, "BarDrawSzIdx", 1);
    map["useAllPatterns"] = legacyValue<bool>(object, "useAllPatterns", false);
    map["pattern"] = legacyValue<json>(object, "pattern", json::object());
    map["tableOffsetX"] = legacyValue<double>(object, "tableOffsetX", 0.0);
    map["tableOffsetY"] = legacyValue<double>(object, "tableOffsetY", -1.0);
    // These apply even when fromMap later refuses the map.
    appData.setUpBarColor(legacyColour(object, "UpBarColor", 0xffffffff));
    appData.setDownBarColor(legacyColour(object, "DownBarColor", 0xff000000));
    if (object.contains("showDekstopTip")) {
        const int tip = legacyValue<int>(object, "showDekstopTip", appData.mShowDekstopTip);
        if (tip == 0 || tip == 1) {
            appData.mShowDekstopTip = tip;
        } else {
            spdlog::error("old settings: \"showDekstopTip\" {} is neither 0 nor 1; ignored", tip);
        }
    }
    // The old file kept its indicator keys among everything else: only theirs are restored.
    json idc = json::object();
    // rfind with position 0 tests for the prefix "idc."; only boolean or text values are kept.
    for (const auto &[key, value] : object.items()) {
        if (key.rfind("idc.", 0) == 0 && (value.is_boolean() || value.is_string())) {
            idc[key] = value;
        }
    }
    map["idc"] = idc;
    std::optional<ChartWindowSetting> window = ChartWindowSetting::fromMap(map);
    // When no symbol was taken, any symbol fromMap put in the window is cleared, so the result has
    // an empty name.
    if (window && !map.contains("sym")) {
        window->sym.clear();
    }
    return window;
}

// Example: a list of 31 is cut to the entries from index 6 on, the last 25; a list of 30 or fewer
// is returned unchanged.
QStringList trimmedSymHistory(const QStringList &history) {
    return history.size() > HISTORY_LIMIT ? history.mid(history.size() - HISTORY_KEPT) : history;
}
