#pragma once

// Filling a Symbol's series from its two history files (one-minute and ".m15"): downloading them
// when they are missing or stale, reading only the tail the window shows (about 600 bars),
// repairing broken files without losing history that cannot be replaced (net/historyrepair.h),
// paging in older history, and the symbol's descriptive texts.

#include "core/bar.h"

#include <QCoro/QCoroTask>

#include <vector>

class Symbol;

// Fills the series of the symbol's timeframe; true when they are usable. Sets mLoadingData, which
// the caller clears when the load has completed; a load started meanwhile yields false after 200 ms.
QCoro::Task<bool> loadData(Symbol &symbol);

// Rebuilds the shown series about 600 bars longer from the history files and keeps the view on the
// bar it showed; true when older history was loaded, false when there is none (or on a failure).
QCoro::Task<bool> loadMoreData(Symbol &symbol);

// Fills mInfo1 ... mInfo4 of a Vietnamese symbol from the symbol info file "syminfo".
void getSymInfo(Symbol &symbol);

// A jump between two closes of more than 2x (or below 0.5x) that a later jump cancels within 10 %:
// the mark of records damaged on the way, not of a market move.
bool isDataCorrupted(const std::vector<Bar> &bars);

// Makes loadData and getSymInfo the loader every Symbol uses.
void installSymbolLoader();
