/*
 * Loads the symbol list file into appData and starts the background downloads that refresh it.
 * parseSymList checks every entry, splits off the fx names and drops expired warrants.
 * firstLetterIndex then records where each first letter starts in the sorted names. The installed
 * hooks rerun the parse after a list download and the whole refresh on request.
 */
#include "symbollists.h"

#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "net/download.h"
#include "net/sessionhooks.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype WARRANT_LENGTH = 8;
constexpr int SYMINFO_DAY_STEP = 5;

// An 8-character entry that starts with C and ends in four digits is treated as a warrant, with
// characters 5 and 6 read as a two-digit year. For "CABC2301" in 2025, 23 + 1 < 25, so it is
// expired; in 2024, 24 < 24 is false and it is kept.
bool isExpiredWarrant(const QString &entry, int thisYear) {
    if (entry.size() != WARRANT_LENGTH || !entry.startsWith(QLatin1Char('C'))) {
        return false;
    }
    for (const QChar c : entry.right(4)) {
        if (!c.isDigit()) {
            return false;
        }
    }
    return entry.mid(4, 2).toInt() + 1 < thisYear % 100;
}

bool isPlainEntry(const QString &entry) {
    for (const QChar c : entry) {
        if (c.unicode() <= u' ' || c.unicode() == 0x7f) {
            return false;
        }
    }
    // Spaces, control characters and DEL are refused first; the empty name and any name
    // isSafeFileName refuses fail too.
    return !entry.isEmpty() && isSafeFileName(entry);
}

qint64 localSize(const QString &name) {
    const std::optional<QString> path = appFilePath(name);
    return path ? QFileInfo(*path).size() : 0;
}

QCoro::Task<> download(QString name) {
    co_await downloadFile(QString(), name, DownloadOptions{true, localSize(name), false, {}});
}

bool &symInfoRequested() {
    static bool requested = false;
    return requested;
}

} // namespace

std::optional<SymLists> parseSymList(const QByteArray &text, int thisYear) {
    QStringList entries = QString::fromLatin1(text).trimmed().split(QLatin1Char(','));
    // Only a trailing comma after real entries is dropped. An empty file leaves one empty entry,
    // which isPlainEntry refuses, so the whole list is rejected.
    if (entries.size() > 1 && entries.back().isEmpty()) {
        entries.removeLast(); // a trailing comma
    }
    SymLists lists;
    for (const QString &entry : entries) {
        const bool world = entry.startsWith(QLatin1Char('1'));
        const QString name = world ? entry.mid(1) : entry;
        // One bad entry rejects the whole list instead of being skipped, so parseSymListData keeps
        // the names already loaded.
        if (!isPlainEntry(name)) {
            spdlog::error("symbol list refused: entry \"{}\"", printable(entry.left(40)));
            return std::nullopt;
        }
        if (world) {
            lists.fxNames << name;
        } else if (!isExpiredWarrant(name, thisYear)) {
            lists.names << name;
        }
    }
    lists.names.sort();
    lists.fxNames.sort();
    return lists;
}

std::map<int, int> firstLetterIndex(const QStringList &sortedNames) {
    std::map<int, int> index;
    int previous = -1;
    for (qsizetype i = 0; i < sortedNames.size(); ++i) {
        // Keys are lowercased first characters, with -1 for an empty name. emplace keeps the first
        // index for each key, so ["AAA","ABC","BCD"] gives {a: 0, b: 2}.
        const int code = sortedNames[i].isEmpty() ? -1 : sortedNames[i].front().toLower().unicode();
        if (code != previous) {
            index.emplace(code, static_cast<int>(i));
            previous = code;
        }
    }
    return index;
}

QCoro::Task<> parseSymListData() {
    const std::optional<QString> path = appFilePath(SYMLIST_FILE);
    if (!path) {
        co_return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("symbol list: cannot read {}: {}", *path, file.errorString());
        co_return;
    }
    std::optional<SymLists> lists = parseSymList(file.readAll(), QDate::currentDate().year());
    if (!lists) {
        co_return;
    }
    appData.mSymsName = std::move(lists->names);
    appData.mFxSymsName = std::move(lists->fxNames);
    appData.mSymInfo = firstLetterIndex(appData.mSymsName);
    spdlog::info("sym list updated: {}", appData.mSymsName.size());
}

QCoro::Task<> getSymListInfo() {
    const std::optional<QString> path = appFilePath(SYMLIST_FILE);
    // The local file is parsed here only while no names are loaded.
    if (appData.mSymsName.isEmpty() && path && QFile::exists(*path)) {
        co_await parseSymListData();
    }
    if (isMobile() && !platformHasNetwork()) {
        co_return;
    }
    if (appData.mToken.isEmpty()) {
        co_return;
    }
    startDetached(download(SYMLIST_GZ_FILE), QStringLiteral("symlist download"));
    // Each call starts the list download. The info file is fetched only on days divisible by 5,
    // and at most once per process.
    if (QDate::currentDate().day() % SYMINFO_DAY_STEP == 0 && !symInfoRequested()) {
        symInfoRequested() = true;
        startDetached(download(SYMINFO_GZ_FILE), QStringLiteral("syminfo download"));
    }
}

void installSymbolListHook() {
    downloadHooks().symbolListChanged = parseSymListData;
    sessionHooks().reloadSymbolInfo = getSymListInfo;
}
