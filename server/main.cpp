// tessaro-devserver: the development data server. It prints the port it listens on as its first
// line, so that tests and scripts can start it on a free port.

#include "core/datetime.h"
#include "devserver.h"
#include "marketclock.h"
#include "serveroptions.h"

#include <QCoreApplication>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaro-devserver"));
    const ParsedOptions parsed = parseServerOptions(QCoreApplication::arguments());
    if (parsed.mHelp) {
        std::fputs(qPrintable(parsed.mHelpText), stdout);
        return 0;
    }
    if (!parsed.mOptions) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(parsed.mError), qPrintable(parsed.mHelpText));
        return 2;
    }
    // Logs go to stderr: stdout's first line is the port.
    spdlog::set_default_logger(spdlog::stderr_color_mt("devserver"));
    spdlog::set_pattern("%H:%M:%S.%e %^%l%$ %v");
    const ServerOptions &options = *parsed.mOptions;
    if (!options.mWriteAssetsDir.isEmpty()) {
        const int64_t asOf = dt::date(MarketClock(options.mNow).now());
        return writeAssets(options.mWriteAssetsDir, asOf) ? 0 : 1;
    }
    DevServer server(options);
    const quint16 port = server.start();
    if (port == 0) {
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    spdlog::info("listening on 127.0.0.1:{}", port);
    return QCoreApplication::exec();
}
