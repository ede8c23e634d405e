/*
 * Moves a symbol's history file to a copy aside, then later drops that copy or renames it back,
 * depending on whether a file is in place by then. Both functions get their two paths from
 * asidePaths, so a name that symbolFilePath rejects touches no file. setHistoryAside must run
 * before the download and settleHistoryAside after it.
 */
#include "historyrepair.h"

#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbolfile.h"

#include <QFile>

#include <optional>

namespace {

struct AsidePaths {
    QString mFile;
    QString mAside;
};

// No paths when symbolFilePath rejects either name; callers then return false or None without
// touching any file.
std::optional<AsidePaths> asidePaths(const QString &name, const QString &suffix) {
    const std::optional<QString> file = symbolFilePath(name, suffix);
    const std::optional<QString> aside = symbolFilePath(name, suffix + ASIDE_SUFFIX);
    if (!file || !aside) {
        return std::nullopt;
    }
    return AsidePaths{*file, *aside};
}

} // namespace

bool setHistoryAside(const QString &name, const QString &suffix) {
    const std::optional<AsidePaths> paths = asidePaths(name, suffix);
    if (!paths || !QFile::exists(paths->mFile)) {
        return false;
    }
    // An older copy aside is removed first because QFile::rename fails when its target already
    // exists.
    if (QFile::exists(paths->mAside) && !QFile::remove(paths->mAside)) {
        spdlog::error("history repair: cannot remove the older {}", paths->mAside);
        return false;
    }
    if (!QFile::rename(paths->mFile, paths->mAside)) {
        spdlog::error("history repair: cannot move {} aside", paths->mFile);
        return false;
    }
    spdlog::info("history repair: {} kept aside until a new copy arrives", paths->mFile);
    return true;
}

AsideOutcome settleHistoryAside(const QString &name, const QString &suffix) {
    const std::optional<AsidePaths> paths = asidePaths(name, suffix);
    if (!paths || !QFile::exists(paths->mAside)) {
        return AsideOutcome::None;
    }
    // Whatever file is in place wins; if the copy aside cannot be removed, it is only logged and
    // the outcome is still Dropped.
    if (QFile::exists(paths->mFile)) {
        // Only a completed download writes the file (renamed into place), so the copy is not needed.
        if (!QFile::remove(paths->mAside)) {
            spdlog::error("history repair: cannot remove {}", paths->mAside);
        }
        return AsideOutcome::Dropped;
    }
    // If renaming back fails, the copy stays aside, no file is in place, and None is returned.
    if (!QFile::rename(paths->mAside, paths->mFile)) {
        spdlog::error("history repair: cannot put {} back", paths->mAside);
        return AsideOutcome::None;
    }
    spdlog::info("history repair: no new copy of {}; the damaged file is kept", paths->mFile);
    return AsideOutcome::Restored;
}
