/*
 * Routes name lookups for live Symbols and keep-alive requests through installable hooks held in
 * function-local statics. With no finder installed the app's symbol list is searched; with no
 * keeper no handle is given; any exception a hook throws is logged and becomes null.
 */
#include "livesymbols.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbol.h"

namespace {

LiveSymbolFinder &finder() {
    static LiveSymbolFinder installed;
    return installed;
}

LiveKeeper &keeper() {
    static LiveKeeper installed;
    return installed;
}

const Symbol *windowSymbol(const QString &name) {
    for (const Symbol *symbol : appData.symbols()) {
        // The first symbol with a matching name wins; null entries are skipped.
        if (symbol != nullptr && symbol->mName == name) {
            return symbol;
        }
    }
    return nullptr;
}

} // namespace

void installLiveSymbolFinder(LiveSymbolFinder installed) {
    finder() = std::move(installed);
}

const Symbol *liveSymbol(const QString &name) {
    try {
        return finder() ? finder()(name) : windowSymbol(name);
    } catch (const std::exception &error) {
        spdlog::error("live symbol {}: {}", name, error.what());
        return nullptr;
    }
}

void installLiveKeeper(LiveKeeper installed) {
    keeper() = std::move(installed);
}

std::shared_ptr<void> keepLive(const QString &name) {
    try {
        return keeper() ? keeper()(name) : nullptr;
    } catch (const std::exception &error) {
        spdlog::error("keep {} live: {}", name, error.what());
        return nullptr;
    }
}
