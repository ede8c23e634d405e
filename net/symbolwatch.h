#pragma once

// Keeps symbols live that no window shows: for each wanted name a Symbol of its own, its history
// loaded as a window loads it and its live minutes coming through the same update commands
// (appData.symbols() lists it after the windows' symbols). Each owner (the price alerts, a
// watchlist) holds a handle while it wants the name; the last handle let go drops the symbol.
// While a window shows a wanted name the window's Symbol serves it and the watch loads no copy of
// its own: it takes one when the last such window goes, and drops its own when a window opens.
// The server serves a limited number of symbols to one connection: a name that would go past the
// limit (the names of the windows and of the watch together) gets no handle, and the owner says so.

#include "core/watchedsymbols.h"

#include <QObject>
#include <QString>
#include <QTimer>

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

    // The watch's own Symbol of the name; null when it keeps none (not wanted, or a window shows it).
    [[nodiscard]] const Symbol *symbol(const QString &name) const;

    // Takes or drops the own copies as windows open and close (a timer does this by itself).
    void recheck();

    // The interval at which the watch looks at the windows again.
    static constexpr int RECHECK_MS = 500;

    // Called by the live stream's listener for every symbol's new minutes.
    void barsArrived(const QString &name, const Bar &bar);

Q_SIGNALS:
    // A watched symbol's newest minute changed.
    void barUpdated(const QString &name, const Bar &bar);

private:
    struct Entry {
        std::unique_ptr<Symbol> mSymbol; // null while a window shows the name
        std::weak_ptr<const QString> mHandle;
    };

    void takeCopy(const QString &name, Entry &entry);
    static void dropCopy(Entry &entry);
    void release(const QString &name);
    [[nodiscard]] size_t liveNames(const QString &adding) const;

    std::map<QString, Entry> mEntries;
    std::optional<int> mLimit;
    QTimer mRecheck;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// The program's one watch, installed as appData.mWatched on first use.
SymbolWatch &symbolWatch();

// Installs the watch as the service that keeps the watchlist's symbols live (core/livesymbols.h):
// its keeper, and the finder that gives a window's Symbol before the watch's own.
void installLiveWatch();
