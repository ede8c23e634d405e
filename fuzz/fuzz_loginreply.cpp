// The sign-in replies come from servers. Any body must parse within bounds, and a reply is taken
// only with a token that can go into a request header as it is.

#include "net/loginreply.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<LoginReply> reply = parseLoginReply(body)) {
        const QString &token = reply->mToken;
        if (token.isEmpty() || token.size() > MAX_TOKEN_CHARS ||
            !std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > ' ' && c.unicode() < 0x7f; })) {
            std::abort();
        }
    }
    return 0;
}
