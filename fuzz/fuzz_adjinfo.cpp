// Adjustment records arrive from the server and from the adjustment file. Any text must parse
// within bounds; what is accepted is a real, positive price no newer than the newest date, and a
// refused text changes nothing.

#include "core/adjustments.h"
#include "core/appdata.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    appData.mSymAdjInfo.clear();
    appData.mYmdAdj = 0;
    appData.mAdjUpdatedYmd = 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!loadAdjInfo(text.split(QLatin1Char('\n')))) {
        if (!appData.mSymAdjInfo.empty() || appData.mYmdAdj != 0 || appData.mAdjUpdatedYmd != 0) {
            std::abort();
        }
        return 0;
    }
    for (const auto &[name, info] : appData.mSymAdjInfo) {
        if (name.isEmpty() || !std::isfinite(info.mAdjPrice) || info.mAdjPrice <= 0 || info.mAdjYmd > appData.mYmdAdj) {
            std::abort();
        }
    }
    return 0;
}
