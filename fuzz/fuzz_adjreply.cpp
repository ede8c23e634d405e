// The "/getadj" reply comes from a server and the lines it is compared with from the adjustment
// file. The input is the file's text, a NUL byte and the reply's body. The new lines must be long
// enough, unique and absent from the file, and parsing them must keep the rules of the records.

#include "core/adjustments.h"
#include "core/appdata.h"
#include "net/adjreply.h"

#include <QSet>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QStringList stored =
        QString::fromUtf8(split < 0 ? QByteArray() : bytes.left(split)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const std::optional<QStringList> fresh = newAdjLines(split < 0 ? bytes : bytes.mid(split + 1), stored);
    if (!fresh) {
        return 0;
    }
    if (QSet<QString>(fresh->begin(), fresh->end()).size() != fresh->size()) {
        std::abort();
    }
    for (const QString &line : *fresh) {
        if (line.size() < 9 || stored.contains(line)) {
            std::abort();
        }
    }
    appData.mSymAdjInfo.clear();
    appData.mYmdAdj = 0;
    appData.mAdjUpdatedYmd = 0;
    if (loadAdjInfo(*fresh)) {
        for (const auto &[name, info] : appData.mSymAdjInfo) {
            if (name.isEmpty() || !std::isfinite(info.mAdjPrice) || info.mAdjPrice <= 0 ||
                info.mAdjYmd > appData.mYmdAdj) {
                std::abort();
            }
        }
    }
    return 0;
}
