#pragma once

// Appending a symbol's new one-minute bars to its two history files (one-minute and ".m15")
// without ever rewriting a whole file: the files are large and they are the user's cache.
//
// Only bytes from the last stored record onwards are written, in place. A crash at any point leaves
// every older record intact; what it can leave behind (a half-written record, a torn tail, a
// ".m15" file one save behind) is repaired by the next append, which starts from the last record
// that still reads as a valid bar.

#include "core/bar.h"

#include <QString>

#include <vector>

enum class AppendResult {
    Written,        // both files are up to date
    NothingToWrite, // no file to append to, or the bars do not join the file's last record
    Failed,         // a read or write failed; the bars should be offered again
};

// t1Bars is the symbol's one-minute series, oldest first; isFx selects the session rules of the
// fifteen-minute aggregation.
AppendResult appendHistory(const QString &m1Path, const QString &m15Path, const std::vector<Bar> &t1Bars, bool isFx);
