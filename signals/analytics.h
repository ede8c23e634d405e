#pragma once

// The analytics lines: one per market day, kept oldest first in appData.mAnalytics and in their
// protected file, and the per-symbol day sets (buy list, sell list, "ds") the chart marks.

#include <QString>
#include <QStringList>

class Symbol;

inline constexpr qsizetype MAX_ANALYTICS = 800;
inline constexpr qsizetype KEPT_ANALYTICS = 600;

// Takes new lines (newest last): a newer version of the stored newest day replaces it; stores
// the list a few seconds later (flushDelayedStores at once) and adds the days to every symbol in
// use.
void addAna(const QStringList &lines);

// Adds the days of the lines on which the symbol is on a list (or, for a Vietnamese index, on a
// "ds" day) to its day sets.
void addAnaToSymbol(Symbol &symbol, const QStringList &lines);

// A Vietnamese index: a name beginning with "VN30", or "VNIndex", or "VNXAll".
bool isVnIndexSymbol(const QString &name);

// The stored analytics lines; empty when the file is missing or does not decrypt.
QStringList readStoredAnalytics();
