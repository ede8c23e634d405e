#pragma once

// A damaged history file is never deleted while nothing can replace it: the loader renames it aside
// ("<name><suffix>.bad") and downloads it again. Once the outcome is known the copy aside is dropped
// (a new file arrived) or put back (the download failed, for example offline). Paths are built from
// the symbol's checked name, so only that symbol's own files are ever renamed or deleted.

#include <QString>

// Moves the file aside, replacing an older copy aside; false (logged) when it could not be moved.
bool setHistoryAside(const QString &name, const QString &suffix);

enum class AsideOutcome {
    None,     // nothing was aside
    Dropped,  // the file was replaced; the damaged copy is gone
    Restored, // nothing replaced it; the damaged copy is back in place
};

// Settles the copy aside after a download attempt: a file in place means that a new copy arrived.
AsideOutcome settleHistoryAside(const QString &name, const QString &suffix);
