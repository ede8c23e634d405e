/*
 * Decides which names may become file names in the app folder and builds their paths.
 * isSafeFileName screens out names that path syntax or Windows would misread. isAppFileName and
 * holdsSymbolSuffix keep a symbol's name off the app's own files and off another symbol's suffixed
 * files. symbolFilePath and appFilePath join a name to appData.mAppDocDir only after those checks
 * pass.
 */
#include "symbolfile.h"

#include "appdata.h"
#include "appfiles.h"
#include "logging.h"

#include <algorithm>

namespace {

const QLatin1String WINDOWS_REFUSED_CHARACTERS("<>:\"|?*");

// The part before the first '.', without the spaces Windows ignores before an extension.
QStringView stemOf(QStringView name) {
    // The stem ends at the first dot, so "CON .txt" gives "CON " and, once the trailing spaces are
    // chopped, "CON"; a name with no dot is its own stem.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    QStringView stem = dot < 0 ? name : name.first(dot);
    while (stem.endsWith(QLatin1Char(' '))) {
        stem.chop(1);
    }
    return stem;
}

bool isWindowsDevice(QStringView name) {
    const QStringView stem = stemOf(name);
    // Only the stem is compared, in any case, so "con", "Con.log" and "COM1 .txt" all count as
    // device names.
    return std::any_of(WINDOWS_DEVICE_NAMES.begin(), WINDOWS_DEVICE_NAMES.end(),
                       [stem](QLatin1String device) { return stem.compare(device, Qt::CaseInsensitive) == 0; });
}

bool isRefusedCharacter(QChar c) {
    // isNull catches NUL and Other_Control the remaining control characters; '/' and '\\' are
    // refused as path separators.
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || c.category() == QChar::Other_Control ||
           WINDOWS_REFUSED_CHARACTERS.contains(c);
}

// One of the dot-separated parts after the first is a suffix the app adds to a symbol's name.
bool holdsSymbolSuffix(QStringView name) {
    // split always yields at least one part, so begin() + 1 is valid and a name without a dot has
    // nothing to check; sliced(1) drops each suffix's leading '.', so "ABC.M15" matches ".m15"
    // through its part "M15".
    const QList<QStringView> parts = name.split(QLatin1Char('.'));
    return std::any_of(parts.begin() + 1, parts.end(), [](QStringView part) {
        return std::any_of(SYMBOL_SUFFIXES.begin(), SYMBOL_SUFFIXES.end(), [part](QLatin1String suffix) {
            return part.compare(suffix.sliced(1), Qt::CaseInsensitive) == 0;
        });
    });
}

std::optional<QString> pathInAppFolder(const QString &fileName) {
    // With an empty folder the path would become "/name", so no path is built before the folder is
    // known.
    if (appData.mAppDocDir.isEmpty()) {
        spdlog::error("no app folder yet for the file {}", fileName);
        return std::nullopt;
    }
    return appData.mAppDocDir + QLatin1Char('/') + fileName;
}

} // namespace

bool isSafeFileName(QStringView name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')) ||
        name.endsWith(QLatin1Char(' ')) || name.contains(QLatin1String(".."))) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), isRefusedCharacter) && !isWindowsDevice(name);
}

bool isAppFileName(QStringView name) {
    const bool dotted = name.contains(QLatin1Char('.'));
    return std::any_of(APP_FILES.begin(), APP_FILES.end(), [name, dotted](QLatin1String file) {
        const QString appFile(file);
        return name.compare(appFile, Qt::CaseInsensitive) == 0 ||
               (dotted && stemOf(name).compare(stemOf(appFile), Qt::CaseInsensitive) == 0);
    });
}

bool isSymbolFileName(QStringView name) {
    return name.size() <= MAX_SYMBOL_NAME_LENGTH && isSafeFileName(name) && !isAppFileName(name) &&
           !holdsSymbolSuffix(name);
}

std::optional<QString> symbolFilePath(const QString &name, const QString &suffix) {
    if (!isSymbolFileName(name) || !isSafeFileName(QString(name + suffix))) {
        spdlog::error("refused file name for symbol \"{}\"", printableHead(name));
        return std::nullopt;
    }
    return pathInAppFolder(name + suffix);
}

std::optional<QString> appFilePath(const QString &fileName) {
    if (!isSafeFileName(fileName) || !isAppFileName(fileName)) {
        spdlog::error("refused name \"{}\" for a file of the app", printableHead(fileName));
        return std::nullopt;
    }
    return pathInAppFolder(fileName);
}
