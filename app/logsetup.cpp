/*
 * Installs the program-wide logger with a console sink and, when a folder is given and the file
 * opens, a rotating file sink.
 */
#include "logsetup.h"

#include "core/appfiles.h"
#include "core/logging.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <vector>

namespace {
constexpr size_t LOG_FILE_BYTES = 4 * 1024 * 1024;
constexpr size_t LOG_FILES_KEPT = 3;
} // namespace

void initLogger(const QString &dir) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    QString fileError;
    // The log file rotates at 4 MiB and at most three rotated files are kept. A failure to open it
    // is saved in fileError and logged only after the new logger is installed, so the message
    // reaches the console.
    if (!dir.isEmpty()) {
        try {
            const std::string path = (dir + QLatin1Char('/') + LOG_FILE).toStdString();
            sinks.push_back(
                std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, LOG_FILE_BYTES, LOG_FILES_KEPT));
        } catch (const spdlog::spdlog_ex &error) {
            fileError = QString::fromUtf8(error.what());
        }
    }
    auto logger = std::make_shared<spdlog::logger>("tessaro", sinks.begin(), sinks.end());
    logger->set_pattern("%H:%M:%S.%e %^%-5l%$ %v");
    logger->set_level(spdlog::level::debug);
    // Info, warnings and errors are flushed to the file at once; debug lines wait for the buffer.
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
    if (!fileError.isEmpty()) {
        spdlog::error("log file not opened: {}", fileError);
    }
}
