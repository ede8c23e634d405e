#pragma once

// Appending a symbol's new one-minute bars to its two history files (one-minute and ".m15")
// without ever rewriting a whole file: the files are large and they are the user's cache.
//
// Only bytes from the last stored record onwards are written, in place. A crash at any point leaves
// every older record intact; what it can leave behind (a half-written record, a torn tail, a
// ".m15" file one save behind) is repaired by the next append, which starts from the last record
// that still reads as a valid bar and folds the ".m15" tail again from the one-minute file.

#include "core/bar.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class AppendResult {
    Written,        // the one-minute file is up to date, and the ".m15" file where there is one
    NothingToWrite, // no file to append to, or the bars do not join the file's last record
    Failed,         // a read or write failed; the bars should be offered again
};

// t1Bars is the symbol's one-minute series, oldest first; isFx selects the session rules of the
// fifteen-minute aggregation. A missing ".m15" file is not created: built from the bars at hand it
// would lack the older history, yet look complete to the loader, which downloads a missing one.
AppendResult appendHistory(const QString &m1Path, const QString &m15Path, const std::vector<Bar> &t1Bars, bool isFx);

// Brings the ".m15" file up to date with the one-minute file, as every append does: a copy that was
// downloaded while the one-minute file grew (a download held back by a rate limit gives the server's
// earlier copy) lacks the newer minutes, and whoever reads it would show bars short of them. True
// when the file is in step afterwards, or when there is none (nothing is created).
bool catchUpFifteen(const QString &m1Path, const QString &m15Path, bool isFx);

// The last record of the one-minute file that an append joins to, or no bar when there is none.
std::optional<Bar> lastStoredBar(const QString &m1Path);

// The one call through which appends put bytes on the disk: writes bytes at the file's position and
// yields how many it wrote, perhaps fewer than asked (a nearly full disk), or -1 with the system's
// reason in why. Tests install one that fails as a full disk does.
using HistoryWriteCall = std::function<qint64(QFile &file, QByteArrayView bytes, QString &why)>;

HistoryWriteCall &historyWriteCall();

// The write call of a real disk; historyWriteCall() holds it until a test replaces it.
qint64 writeToDisk(QFile &file, QByteArrayView bytes, QString &why);
