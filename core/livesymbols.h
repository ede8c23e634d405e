#pragma once

// Where a symbol's live bars are found by name: the symbols something keeps loaded and live. Until
// another finder is installed those are the symbols of the open chart windows; a service that
// keeps symbols live without a window installs a finder that knows its own as well. The
// watchlist asks here (a few times a second) instead of keeping symbols live itself.

#include <QString>

#include <functional>

class Symbol;

using LiveSymbolFinder = std::function<const Symbol *(const QString &name)>;

// Installs the finder; an empty one restores the windows' symbols.
void installLiveSymbolFinder(LiveSymbolFinder finder);

// The Symbol kept loaded under the name, or null when nothing keeps it.
const Symbol *liveSymbol(const QString &name);
