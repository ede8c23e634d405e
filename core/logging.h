#pragma once

// The program's one logger is spdlog's default logger; the entry point installs its sinks.
// These formatters let Qt text go straight into log lines.

#include <QByteArray>
#include <QString>

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const QString &text, Context &ctx) const {
        const QByteArray utf8 = text.toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(utf8.constData(), utf8.size()), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const QByteArray &bytes, Context &ctx) const {
        return fmt::formatter<std::string_view>::format(std::string_view(bytes.constData(), bytes.size()), ctx);
    }
};

// Text that came from outside (a symbol name, a server reply) is logged with control characters
// replaced, so that it cannot forge or break log lines.
QString printable(const QString &text);

// The same for text that may be of any length: its first characters, and how long it was when it
// was cut, so that one damaged value cannot fill the log.
QString printableHead(const QString &text, qsizetype limit = 64);
