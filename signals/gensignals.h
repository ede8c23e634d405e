#pragma once

// Generated trade signals: the lines the server sends, the trades derived from them per trade key
// (appData.mTrade) and the alert text of a fresh one.

#include <QString>

#include <cstdint>
#include <limits>

// What addGenSignal reports for a line that changed the result of a trade already known.
inline constexpr int64_t SIGNAL_UPDATED = std::numeric_limits<int64_t>::max();

// Past MAX_STORED_SIGNALS lines the oldest trades go down to this many, so that trimming runs once
// for many additions.
inline constexpr qsizetype KEPT_SIGNALS = 2500;

// The trade key of a short code: the configuration's entry, else the built-in table; empty
// (logged) when neither knows it.
QString getTradeKey(const QString &code);

// Takes one signal line into appData.mGenSigs and appData.mTrade: 1 for a new trade,
// SIGNAL_UPDATED when a trade's result arrived, 0 for a duplicate, stale or malformed line. A
// trade is one per key and datetime, and each key's trades are kept in date order. A change is
// written to the protected file a few seconds later (flushDelayedStores writes it at once); past
// MAX_STORED_SIGNALS lines the oldest trades are dropped.
int64_t addGenSignal(const QString &line);

// Takes a line of the stored file at start: as addGenSignal, but the file is written again only
// when it held more lines than it may.
void replayStoredSignal(const QString &line);

// The alert text of a signal line, or "" when the user does not want it.
QString sigToMsg(const QString &line);

// Writes appData.mGenSigs to its protected file now.
void storeGenSigs();
