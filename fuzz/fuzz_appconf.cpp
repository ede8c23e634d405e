// The configuration text arrives from servers; any text must parse to the end without throwing,
// and the tables it fills must hold only well-formed entries.

#include "core/appdata.h"
#include "net/appconfparser.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// waitFor builds an event loop, which wants an application object; logs would drown the fuzzer.
void setUpOnce() {
    static int argc = 1;
    static char name[] = "fuzz_appconf";
    static char *argv[] = {name, nullptr};
    static const QCoreApplication application(argc, argv);
    spdlog::set_level(spdlog::level::off);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (setUpOnce(), true);
    (void)ready;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    appData.mTradeKey.clear();
    appData.mTopicConfig.clear();
    appData.mRelayList.clear();
    appData.mPackageVersion = QStringLiteral("1.0.0");
    AppConfParser parser(PackagePlatform::Desktop);
    // Nothing in a desktop parse without a shell waits (no ping, dialogs answered at once), so the
    // task has finished when waitFor looks at it.
    QCoro::waitFor(parser.apply(text.split(QLatin1Char('\n'))));
    for (const auto &[code, key] : appData.mTradeKey) {
        if (code.isEmpty() || key.isEmpty() || code.contains(QLatin1Char('-')) || key.contains(QLatin1Char('-'))) {
            std::abort();
        }
    }
    for (const QString &host : appData.mRelayList) {
        if (host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')) || host.contains(QLatin1Char(' '))) {
            std::abort();
        }
    }
    return 0;
}
