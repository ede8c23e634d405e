#pragma once

// Where a symbol's live bars are found by name: the symbols something keeps loaded and live. Until
// another finder is installed those are the symbols of the open chart windows; a service that
// keeps symbols live without a window installs a finder that knows its own as well. The
// watchlist asks here (a few times a second) instead of keeping symbols live itself.

#include <QString>

#include <functional>
#include <memory>

class Symbol;

using LiveSymbolFinder = std::function<const Symbol *(const QString &name)>;

// Installs the finder; an empty one restores the windows' symbols.
void installLiveSymbolFinder(LiveSymbolFinder finder);

// The Symbol kept loaded under the name, or null when nothing keeps it.
const Symbol *liveSymbol(const QString &name);

// Asks the service that keeps symbols live without a window to keep this one: a handle that keeps
// it while someone holds it, or null when it cannot (over the server's symbol limit). Without a
// service every answer is null, and only the windows' symbols are live.
using LiveKeeper = std::function<std::shared_ptr<void>(const QString &name)>;

// Installs the service's keeper; an empty one removes it.
void installLiveKeeper(LiveKeeper keeper);

std::shared_ptr<void> keepLive(const QString &name);
