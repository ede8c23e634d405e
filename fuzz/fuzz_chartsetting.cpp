// A window's settings come back from the preference store, which the user can edit. Any text must
// read without throwing; a setting that was read restores its indicator choices without harm, and
// what is then saved reads back and saves to the same text.

#include "analysis/indicatorfactory.h"
#include "chart/chartwindowsetting.h"
#include "core/symbol.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void setUpOnce() {
    installIndicatorFactory();
    spdlog::set_level(spdlog::level::off);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (setUpOnce(), true);
    (void)ready;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromText(text);
    if (!setting) {
        return 0;
    }
    Symbol symbol(QStringLiteral("VNM"));
    applyIdcSetting(setting->idc, symbol.mIndicators);
    const QString saved = getChartSetting(*setting, symbol.mIndicators);
    const std::optional<ChartWindowSetting> again = ChartWindowSetting::fromText(saved);
    if (!again || getChartSetting(*again, symbol.mIndicators) != saved) {
        std::abort();
    }
    return 0;
}
