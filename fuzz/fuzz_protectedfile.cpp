// A protected file is read back from disk, where damage, a copy from another device or a foreign
// program may have left any bytes. Any bytes must decrypt within bounds to lines or to nothing, and
// the same bytes taken as text must come back unchanged through the file format.

#include "core/appdata.h"
#include "core/appfiles.h"
#include "net/protectedfile.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    appData.mDeviceID = QStringLiteral("fuzz-device-0a");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (appData.mDeviceID.isEmpty()) { // the replay runner does not call the initializer
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        if (const std::optional<QStringList> read = decryptLines(bytes, GEN_SIGS_FILE)) {
            if (decryptLines(encryptLines(*read, GEN_SIGS_FILE), GEN_SIGS_FILE) != read) {
                std::abort();
            }
        }
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        const QByteArray cipher = encryptLines(lines, ANALYTICS_FILE);
        if (cipher.size() % 16 != 0 || decryptLines(cipher, ANALYTICS_FILE) != lines) {
            std::abort();
        }
    } catch (const std::exception &) {
        std::abort(); // the cipher fails on no input
    }
    return 0;
}
