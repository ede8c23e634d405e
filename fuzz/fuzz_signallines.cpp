// Signal lines, analytics lines and the dashboard text come from servers. Every line of the input
// goes through the signal store and the analytics line reader; the whole input is also read as a
// dashboard. The store keeps each key's trades in date order, one per datetime, and one stored line
// per trade that names its datetime and result, no line twice. (A symbol's day sets need a Symbol,
// whose code awaits; the table tests cover them.)

#include "core/appdata.h"
#include "signals/analyticsline.h"
#include "signals/gensignals.h"
#include "signals/signalline.h"
#include "signals/sitedashboard.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The trade of the key at that datetime, if there is one.
const Trade *tradeAt(const QString &key, int64_t when) {
    const auto list = appData.mTrade.find(key);
    if (list == appData.mTrade.end()) {
        return nullptr;
    }
    for (const Trade &trade : list->second) {
        if (trade.datetime == when) {
            return &trade;
        }
    }
    return nullptr;
}

void checkStore() {
    size_t trades = 0;
    for (const auto &[key, list] : appData.mTrade) {
        trades += list.size();
        for (size_t i = 1; i < list.size(); ++i) {
            if (list[i - 1].datetime >= list[i].datetime) {
                std::abort();
            }
        }
    }
    QStringList lines = appData.mGenSigs;
    if (trades != static_cast<size_t>(appData.mGenSigs.size()) || lines.removeDuplicates() != 0) {
        std::abort();
    }
    for (const QString &line : appData.mGenSigs) {
        const std::optional<SignalLine> read = readSignalLine(line);
        const Trade *trade = read ? tradeAt(read->mKey, read->mWhen) : nullptr;
        if (trade == nullptr ||
            trade->result != (read->open() ? std::nullopt : std::optional<QString>(read->mResult))) {
            std::abort();
        }
    }
}

void checkAnalytics(const QString &line) {
    const AnalyticsLine parsed = parseAnalyticsLine(line);
    if ((parsed.strength && !std::isfinite(*parsed.strength)) ||
        (parsed.buyField && !parsed.buyField->startsWith(u"b;"))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    spdlog::set_level(spdlog::level::off);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    appData.mGenSigs.clear();
    appData.mTrade.clear();
    for (const QString &line : text.split(u'\n')) {
        addGenSignal(line);
        checkAnalytics(line);
    }
    checkStore();
    const SiteDashboard dashboard(text, false);
    if (dashboard.mYmd != 0 && (text.size() < 17 || dashboard.mYmd != text.mid(9, 8).toInt())) {
        std::abort();
    }
    return 0;
}
