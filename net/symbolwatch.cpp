#include "net/symbolwatch.h"

#include "core/appdata.h"
#include "core/detached.h"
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
    if (appData.isConnected() && !(symbol->mUpdaterScheduler && !symbol->mUpdaterScheduler->isCompleted())) {
        symbol->mUpdaterScheduler = startUpdateLoop(*symbol, QString());
    }
}

} // namespace

SymbolWatch::SymbolWatch() {
    appData.mWatched = this;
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
            Entry entry;
            entry.mSymbol = std::make_unique<Symbol>(name);
            found = mEntries.emplace(name, std::move(entry)).first;
            spdlog::info("watch {}: kept live without a window for {}", name, owner);
            start(*found->second.mSymbol);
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
        symbols.push_back(entry.mSymbol.get());
    }
    return symbols;
}

void SymbolWatch::barsArrived(const QString &name, const Bar &bar) {
    if (mEntries.contains(name)) {
        Q_EMIT barUpdated(name, bar);
    }
}

void SymbolWatch::start(Symbol &symbol) {
    startDetached(loadAndUpdate(&symbol), QStringLiteral("watch load"));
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
                found->second.mSymbol->save2File();
                mEntries.erase(found);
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
