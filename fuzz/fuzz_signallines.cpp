// Signal lines, analytics lines and the dashboard text come from servers. Every line of the input
// goes through the signal store and the analytics line reader; the whole input is also read as a
// dashboard. The store keeps one trade per stored line and no line twice. (A symbol's day sets
// need a Symbol, whose code awaits; the table tests cover them.)

#include "core/appdata.h"
#include "signals/analyticsline.h"
#include "signals/gensignals.h"
#include "signals/sitedashboard.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkStore() {
    size_t trades = 0;
    for (const auto &[key, list] : appData.mTrade) {
        trades += list.size();
    }
    QStringList lines = appData.mGenSigs;
    if (trades != static_cast<size_t>(appData.mGenSigs.size()) || lines.removeDuplicates() != 0) {
        std::abort();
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
