/*
 * While a LogCapture lives, spdlog's default logger writes "level message" lines at debug and
 * above into an in-memory stream. The destructor puts the previous logger back, so overlapping
 * captures must end in reverse order.
 */
#pragma once

// Captures what the program logs while it lives, so a test can check that a failure was reported.

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

class LogCapture {
public:
    LogCapture()
        : mPrevious(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(mStream);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_pattern("%l %v");
        logger->set_level(spdlog::level::debug);
        spdlog::set_default_logger(logger);
    }

    ~LogCapture() { spdlog::set_default_logger(mPrevious); }

    // Copying is deleted because two copies would restore the previous logger twice.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] std::string text() const { return mStream.str(); }

    [[nodiscard]] bool contains(const std::string &part) const { return text().find(part) != std::string::npos; }

private:
    std::shared_ptr<spdlog::logger> mPrevious;
    std::ostringstream mStream;
};
