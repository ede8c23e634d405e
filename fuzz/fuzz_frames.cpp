// Every frame of the live connection comes from the network. The first byte chooses a binary or a
// text frame; parsing must stay in bounds and hand on only whole, valid results.

#include "net/frames.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkBars(const std::vector<Bar> &bars) {
    for (const Bar &bar : bars) {
        if (!bar.isValid()) {
            std::abort();
        }
    }
}

void textFrame(const QString &text) {
    switch (classifyTextFrame(text)) {
    case FrameKind::Depth:
        for (const QStringList &row : parseDepthFrame(text).mRows) {
            if (row.size() != 4) {
                std::abort();
            }
        }
        break;
    case FrameKind::BarLines:
        for (const auto &[name, bars] : parseLiveBarLines(text)) {
            if (name.size() < 3 || bars.empty()) {
                std::abort();
            }
            checkBars(bars);
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// Malformed frames are logged by design; millions of log lines would only slow the search down.
extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    if ((data[0] & 1U) != 0) {
        if (const auto block = parseBarBlock(rest)) {
            if (block->mName.isEmpty()) {
                std::abort();
            }
            checkBars(block->mBars);
        }
    } else {
        textFrame(QString::fromUtf8(rest));
    }
    return 0;
}
