#include "symbolfile.h"

#include "appdata.h"
#include "logging.h"

bool isSafeFileName(QStringView name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".."))) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

std::optional<QString> symbolFilePath(const QString &name, QStringView suffix) {
    const QString fileName = name + suffix.toString();
    if (!isSafeFileName(fileName)) {
        spdlog::error("refused file name for symbol \"{}\"", printable(name));
        return std::nullopt;
    }
    if (appData.mAppDocDir.isEmpty()) {
        spdlog::error("no app folder yet for the file of {}", name);
        return std::nullopt;
    }
    return appData.mAppDocDir + QLatin1Char('/') + fileName;
}
