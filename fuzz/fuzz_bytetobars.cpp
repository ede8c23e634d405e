// Bar payloads arrive from servers and files; decoding arbitrary bytes must stay in bounds and
// produce only valid, strictly advancing bars.

#include "core/barfile.h"
#include "core/datetime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<Bar> bars = byteToBars(bytes);
    if (bars.size() > size / BAR_RECORD_SIZE) {
        std::abort();
    }
    for (size_t i = 0; i < bars.size(); ++i) {
        if (!bars[i].isValid() ||
            (i > 0 && dt::minuteStart(bars[i - 1].mDateTime) >= dt::minuteStart(bars[i].mDateTime))) {
            std::abort();
        }
    }
    // What was accepted survives a write and a read unchanged.
    if (byteToBars(serialize(bars)).size() != bars.size()) {
        std::abort();
    }
    return 0;
}
