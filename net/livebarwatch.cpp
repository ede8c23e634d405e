/*
 * Forwards each non-empty batch of live bars to the symbol watch, when appData has one, and then
 * to the single listener kept in a function-local static; a throw from either is only logged.
 */
#include "net/livebarwatch.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "net/symbolwatch.h"

#include <spdlog/spdlog.h>

namespace {

LiveBarListener &listener() {
    static LiveBarListener installed;
    return installed;
}

} // namespace

void installLiveBarListener(LiveBarListener installed) {
    listener() = std::move(installed);
}

void announceLiveBars(const QString &name, std::span<const Bar> bars) {
    if (bars.empty()) {
        return;
    }
    try {
        if (appData.mWatched != nullptr) {
            // The watch sees only the newest bar of the batch.
            symbolWatch().barsArrived(name, bars.back());
        }
        if (listener()) {
            listener()(name, bars);
        }
    } catch (const std::exception &error) {
        spdlog::error("live bar listener {}: {}", name, error.what());
    }
}
