/*
 * Resolves the app folder once, creating it if needed, and caches its cleaned absolute path in the
 * shared app data.
 */
#include "appfolder.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"

#include <QDir>
#include <QFileInfo>

QString getAppDocDir() {
    // Later calls return the stored path, including one set by useAppDocDir.
    if (!appData.mAppDocDir.isEmpty()) {
        return appData.mAppDocDir;
    }
    const QString documents = platformDocumentsDir();
    if (documents.isEmpty()) {
        spdlog::error("no documents folder on this platform");
        return {};
    }
    const QString dir = isMobile() ? documents : documents + QStringLiteral("/Tessaro");
    // On failure nothing is stored, so the next call tries again.
    return useAppDocDir(dir) ? appData.mAppDocDir : QString();
}

bool useAppDocDir(const QString &dir) {
    const QString path = QFileInfo(dir).absoluteFilePath();
    if (!QDir().mkpath(path)) {
        spdlog::error("cannot create the app folder {}", path);
        return false;
    }
    appData.mAppDocDir = QDir::cleanPath(path);
    return true;
}
