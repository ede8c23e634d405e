#pragma once

// Symbols kept live without a window (for price alerts, a watchlist): they take part in
// appData.symbols() after the windows' symbols, so the live stream, the update commands and the
// sign-in treat them as a window's. The watch service (net/symbolwatch.h) implements it.

#include <vector>

class Symbol;

class WatchedSymbols {
public:
    virtual ~WatchedSymbols() = default;

    [[nodiscard]] virtual std::vector<Symbol *> watched() const = 0;

protected:
    WatchedSymbols() = default;
    WatchedSymbols(const WatchedSymbols &) = default;
    WatchedSymbols &operator=(const WatchedSymbols &) = default;
};
