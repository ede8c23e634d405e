/*
 * Checks and normalizes a server typed as host or host:port, stores the choice in the preferences
 * and sets the program's server at start. normalizedServer splits off the port, requires every
 * dot-separated label of the host to be a valid host label, lowercases names, sends an all-digit
 * last label to the IPv4 rule, and rewrites the port in plain decimal. applyServerChoice takes the
 * command-line server, else the stored one, else the built-in host.
 */
#include "serverchoice.h"

#include "app/settings.h"
#include "core/appdata.h"
#include "core/logging.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString SERVER_KEY = QStringLiteral("server");
// The longest host name accepted, counted over the whole dotted text.
constexpr qsizetype MAX_HOST_LENGTH = 253;
constexpr int MAX_PORT = 65535;

bool isHostLabel(const QString &label) {
    // Anchored whole: "$" alone would also match before a final line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?")));
    return pattern.match(label).hasMatch();
}

bool isDigits(const QString &text) {
    // At most five digits, so toInt cannot overflow; callers check the range.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,5}")));
    return pattern.match(text).hasMatch();
}

// A host whose last label is a number can only be an IPv4 address: a URL would read "1.2.3" or
// "010.0.0.1" as some other address than the one typed, so only four decimal parts 0..255 pass.
std::optional<QString> normalizedAddress(const QStringList &labels) {
    if (labels.size() != 4) {
        return std::nullopt;
    }
    for (const QString &label : labels) {
        const int value = label.toInt();
        // Comparing with the printed value rejects leading zeros: "010" gives 10, which prints as
        // "10" and differs.
        if (!isDigits(label) || value > 255 || QString::number(value) != label) {
            return std::nullopt;
        }
    }
    return labels.join(QLatin1Char('.'));
}

std::optional<QString> normalizedHost(const QString &host) {
    if (host.isEmpty() || host.size() > MAX_HOST_LENGTH) {
        return std::nullopt;
    }
    // split keeps empty parts, so "a..b" or a trailing dot gives an empty label that fails
    // isHostLabel.
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (!isHostLabel(label)) {
            return std::nullopt;
        }
    }
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    // For example "1.2.3" ends in a number but has three labels, so normalizedAddress rejects it.
    if (number.match(labels.constLast()).hasMatch()) {
        return normalizedAddress(labels);
    }
    // Names are compared case-blind by lowercasing: "Example.COM" becomes "example.com".
    return host.toLower();
}

} // namespace

std::optional<QString> normalizedServer(const QString &typed) {
    const QStringList parts = typed.split(QLatin1Char(':'));
    // More than one colon is refused, which also rules out IPv6 literals.
    if (parts.size() > 2) {
        return std::nullopt;
    }
    const std::optional<QString> host = normalizedHost(parts.constFirst());
    if (!host) {
        return std::nullopt;
    }
    if (parts.size() == 1) {
        return host;
    }
    const QString &port = parts.constLast();
    const int value = port.toInt();
    // An empty port fails isDigits and port 0 fails the range; "Example.com:08080" comes out as
    // "example.com:8080".
    if (!isDigits(port) || value < 1 || value > MAX_PORT) {
        return std::nullopt;
    }
    return *host + QLatin1Char(':') + QString::number(value);
}

std::optional<QString> storedServer() {
    try {
        const std::unique_ptr<QSettings> store = openPreferences();
        const QVariant value = store->value(SERVER_KEY);
        if (!value.isValid()) {
            return std::nullopt;
        }
        const std::optional<QString> server =
            value.typeId() == QMetaType::QString ? normalizedServer(value.toString()) : std::nullopt;
        if (!server) {
            spdlog::error("stored server is not a host[:port], the built-in host is used");
        }
        return server;
    } catch (const std::exception &error) {
        spdlog::error("stored server: {}", error.what());
        return std::nullopt;
    }
}

bool storeServer(const QString &server) {
    try {
        const std::unique_ptr<QSettings> store = openPreferences();
        store->setValue(SERVER_KEY, server);
        // sync forces the write, so status() reports a failure here rather than later.
        store->sync();
        if (store->status() != QSettings::NoError) {
            spdlog::error("the chosen server could not be stored");
            return false;
        }
        spdlog::info("server chosen: {}", server);
        return true;
    } catch (const std::exception &error) {
        spdlog::error("storing the server: {}", error.what());
        return false;
    }
}

void applyServerChoice(const QString &commandLineServer) {
    // A command-line server is used as given, without normalizedServer.
    const QString server = !commandLineServer.isEmpty()
                               ? commandLineServer
                               : storedServer().value_or(QString::fromLatin1(DEFAULT_DATA_HOST));
    appData.mServer = server;
    // Both the current and the home server start as the same choice.
    appData.mHomeServer = server;
}
