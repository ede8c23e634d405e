#include "net/symbolwatch.h"

#include "core/appdata.h"
#include "core/detached.h"
#include "core/livesymbols.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/symbolwindow.h"
#include "core/windowregistry.h"
#include "net/session.h"
#include "platform/formfactor.h"

#include <QCoro/QCoroTask>

#include <spdlog/spdlog.h>

namespace {

// Loads the history as a window does, then asks for the live minutes when signed in.
QCoro::Task<> loadAndUpdate(Symbol *symbol) {
    const std::weak_ptr<int> alive = symbol->aliveToken();
    if (!symbolServices().loadData) {
        spdlog::error("watch {}: no history loader installed", symbol->mName);
        co_return;
    }
    const bool loaded = co_await symbolServices().loadData(*symbol);
    if (alive.expired()) {
        co_return;
    }
    if (!loaded) {
        spdlog::error("watch {}: no history loaded", symbol->mName);
        co_return;
    }
    // A loop the sign-in started while the history still loaded found no bars to ask after and
    // would wait a whole interval: a fresh one asks now, as a window's load does.
    if (appData.isConnected()) {
        symbol->mUpdaterScheduler = startUpdateLoop(*symbol, QString());
    }
}

// The Symbol of the first window that shows the name, or null.
Symbol *windowSymbol(const QString &name) {
    if (appData.mMdiController == nullptr) {
        return nullptr;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        Symbol *symbol = window->symbol();
        if (symbol != nullptr && symbol->mName == name) {
            return symbol;
        }
    }
    return nullptr;
}

} // namespace

SymbolWatch::SymbolWatch() {
    appData.mWatched = this;
    mRecheck.setInterval(RECHECK_MS);
    connect(&mRecheck, &QTimer::timeout, this, &SymbolWatch::recheck);
}

SymbolWatch::~SymbolWatch() {
    if (appData.mWatched == this) {
        appData.mWatched = nullptr;
    }
}

std::optional<SymbolWatch::Handle> SymbolWatch::keepLive(const QString &name, const QString &owner) {
    try {
        auto found = mEntries.find(name);
        if (found == mEntries.end()) {
            const size_t limit = static_cast<size_t>(mLimit.value_or(MAXSYMS()));
            if (liveNames(name) > limit) {
                spdlog::info("watch {} for {}: over the limit of {} symbols", name, owner, limit);
                return std::nullopt;
            }
            found = mEntries.emplace(name, Entry{}).first;
            spdlog::info("watch {}: kept live for {}", name, owner);
            if (windowSymbol(name) == nullptr) {
                takeCopy(name, found->second);
            }
            mRecheck.start();
        }
        Entry &entry = found->second;
        if (Handle handle = entry.mHandle.lock()) {
            return handle;
        }
        const std::weak_ptr<int> alive = mAlive;
        Handle handle(new QString(name), [this, alive](const QString *released) {
            if (!alive.expired()) {
                release(*released);
            }
            delete released;
        });
        entry.mHandle = handle;
        return handle;
    } catch (const std::exception &error) {
        spdlog::error("watch {}: {}", name, error.what());
        return std::nullopt;
    }
}

std::vector<Symbol *> SymbolWatch::watched() const {
    std::vector<Symbol *> symbols;
    for (const auto &[name, entry] : mEntries) {
        if (entry.mSymbol) {
            symbols.push_back(entry.mSymbol.get());
        }
    }
    return symbols;
}

const Symbol *SymbolWatch::symbol(const QString &name) const {
    const auto found = mEntries.find(name);
    return found == mEntries.end() ? nullptr : found->second.mSymbol.get();
}

// Runs from the timer, never inside the live stream's walk over the symbols, so a copy may go here.
void SymbolWatch::recheck() {
    try {
        for (auto &[name, entry] : mEntries) {
            const bool shown = windowSymbol(name) != nullptr;
            if (shown && entry.mSymbol) {
                spdlog::info("watch {}: a window shows it, its own copy goes", name);
                dropCopy(entry);
            } else if (!shown && !entry.mSymbol && !entry.mHandle.expired()) {
                spdlog::info("watch {}: no window shows it any more", name);
                takeCopy(name, entry);
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("watch recheck: {}", error.what());
    }
}

void SymbolWatch::barsArrived(const QString &name, const Bar &bar) {
    if (mEntries.contains(name)) {
        Q_EMIT barUpdated(name, bar);
    }
}

void SymbolWatch::takeCopy(const QString &name, Entry &entry) {
    entry.mSymbol = std::make_unique<Symbol>(name);
    startDetached(loadAndUpdate(entry.mSymbol.get()), QStringLiteral("watch load"));
}

void SymbolWatch::dropCopy(Entry &entry) {
    if (entry.mSymbol) {
        entry.mSymbol->save2File();
        entry.mSymbol.reset();
    }
}

// The last handle may go while the live stream walks the symbols (an alert fired and is off): the
// symbol is dropped on the next turn of the event loop, unless it is wanted again by then.
void SymbolWatch::release(const QString &name) {
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            const auto found = mEntries.find(name);
            if (found != mEntries.end() && found->second.mHandle.expired()) {
                spdlog::info("watch {}: let go", name);
                dropCopy(found->second);
                mEntries.erase(found);
            }
            if (mEntries.empty()) {
                mRecheck.stop();
            }
        },
        Qt::QueuedConnection);
}

// The distinct names live with the one added: the windows' and the watch's.
size_t SymbolWatch::liveNames(const QString &adding) const {
    std::set<QString> names{adding};
    for (const auto &[name, entry] : mEntries) {
        if (!entry.mHandle.expired()) {
            names.insert(name);
        }
    }
    if (appData.mMdiController != nullptr) {
        for (SymbolWindow *window : appData.mMdiController->windows()) {
            names.insert(window->symbol()->mName);
        }
    }
    return names.size();
}

SymbolWatch &symbolWatch() {
    static SymbolWatch watch;
    return watch;
}

void installLiveWatch() {
    installLiveKeeper([](const QString &name) -> std::shared_ptr<void> {
        const std::optional<SymbolWatch::Handle> handle = symbolWatch().keepLive(name, QStringLiteral("watchlist"));
        return handle ? std::const_pointer_cast<QString>(*handle) : nullptr;
    });
    installLiveSymbolFinder([](const QString &name) -> const Symbol * {
        const Symbol *shown = windowSymbol(name);
        return shown != nullptr ? shown : symbolWatch().symbol(name);
    });
}
