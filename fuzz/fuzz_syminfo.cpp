// The symbol info file is downloaded. Any bytes must be read to the end within bounds, and what is
// found for a name is four trimmed fields of one line. The name looked for is the first field of the
// first line, so that finding is exercised, not only missing.

#include "core/syminfo.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = symInfoFields(QString::fromUtf8(bytes.left(bytes.indexOf('\n')))).value(0);
    QBuffer file(&bytes);
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    if (const auto info = findSymInfo(file, name)) {
        for (const QString &field : *info) {
            if (field != field.trimmed() || field.contains(QLatin1Char('\n'))) {
                std::abort();
            }
        }
    }
    return 0;
}
