// The lines of the configuration text come from servers; applying them awaits dialogs and server
// choices (the replay "appconf" covers that), so the parsing of each line is fuzzed here on its own.
// Every line is read as each platform's package would read it: a relay line names only host names
// built from letters, digits and '-', a trade key has both halves, a topic has a name.

#include "net/appconflines.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool isHostLabel(QStringView id) {
    return !id.isEmpty() && id.size() <= 63 && std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

void checkRelay(const QString &line) {
    const std::optional<QStringList> hosts = relayHostsOf(line);
    if (!hosts) {
        return;
    }
    const RelayHostForm &form = relayHostForm();
    for (const QString &host : *hosts) {
        if (!host.startsWith(form.mPrefix) || !host.endsWith(form.mSuffix) ||
            !isHostLabel(QStringView(host).sliced(form.mPrefix.size(),
                                                  host.size() - form.mPrefix.size() - form.mSuffix.size()))) {
            std::abort();
        }
    }
}

void checkLine(const QString &line, PackagePlatform platform) {
    const AppConfLine parsed = classifyAppConfLine(line, platform);
    switch (parsed.mDirective) {
    case AppConfDirective::Relay:
        checkRelay(parsed.mArgument);
        break;
    case AppConfDirective::TradeKey:
        if (const auto entry = tradeKeyOf(parsed.mArgument)) {
            if (entry->first.isEmpty() || entry->second.isEmpty() || entry->first.contains(QLatin1Char('-')) ||
                entry->second.contains(QLatin1Char('-'))) {
                std::abort();
            }
        }
        break;
    case AppConfDirective::Topic:
        if (parsed.mArgument.isEmpty()) {
            std::abort();
        }
        break;
    case AppConfDirective::Skip:
        if (line.size() >= 2 && !line.startsWith(QLatin1Char('#'))) {
            std::abort();
        }
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const PackagePlatform platform :
             {PackagePlatform::Android, PackagePlatform::Ios, PackagePlatform::Desktop}) {
            checkLine(line.trimmed(), platform);
        }
    }
    return 0;
}
