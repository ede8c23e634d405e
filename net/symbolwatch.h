#pragma once

// Keeps symbols live that no window shows: for each wanted name a Symbol of its own, its history
// loaded as a window loads it and its live minutes coming through the same update commands
// (appData.symbols() lists it after the windows' symbols). Each owner (the price alerts, a
// watchlist) holds a handle while it wants the name; the last handle let go drops the symbol.
// The server serves a limited number of symbols to one connection: a name that would go past the
// limit (the names of the windows and of the watch together) gets no handle, and the owner says so.

#include "core/watchedsymbols.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

class Symbol;
struct Bar;

class SymbolWatch
    : public QObject
    , public WatchedSymbols {
    Q_OBJECT

public:
    using Handle = std::shared_ptr<const QString>;

    SymbolWatch();
    ~SymbolWatch() override;

    SymbolWatch(const SymbolWatch &) = delete;
    SymbolWatch &operator=(const SymbolWatch &) = delete;

    // Keeps the name live for the owner: a handle to hold while it is wanted, or none when the
    // symbol limit is reached (logged).
    std::optional<Handle> keepLive(const QString &name, const QString &owner);

    // The most distinct names windows and watch may have live together; MAXSYMS() unless set.
    void setLimit(std::optional<int> limit) { mLimit = limit; }

    [[nodiscard]] std::vector<Symbol *> watched() const override;

    // Called by the live stream's listener for every symbol's new minutes.
    void barsArrived(const QString &name, const Bar &bar);

Q_SIGNALS:
    // A watched symbol's newest minute changed.
    void barUpdated(const QString &name, const Bar &bar);

private:
    struct Entry {
        std::unique_ptr<Symbol> mSymbol;
        std::weak_ptr<const QString> mHandle;
    };

    void start(Symbol &symbol);
    void release(const QString &name);
    [[nodiscard]] size_t liveNames(const QString &adding) const;

    std::map<QString, Entry> mEntries;
    std::optional<int> mLimit;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// The program's one watch, installed as appData.mWatched on first use.
SymbolWatch &symbolWatch();
