#include "appconflines.h"

#include "core/logging.h"

#include <array>
#include <utility>

namespace {

// A label of a host name is at most 63 characters.
constexpr qsizetype MAX_RELAY_ID = 63;

// A topic line must be longer than "Topic:" plus two characters to name a topic.
constexpr qsizetype MIN_TOPIC_LINE = 9;

struct Beginning {
    const char *mText = nullptr;
    AppConfDirective mDirective = AppConfDirective::Other;
    std::optional<PackagePlatform> mOnly; // a version line meant for one platform's package
};

// Tested in this order; the first beginning that a line has decides what it is.
constexpr std::array<Beginning, 11> BEGINNINGS{{
    {"relay", AppConfDirective::Relay, std::nullopt},
    {"min_version_android:", AppConfDirective::MinimumVersion, PackagePlatform::Android},
    {"min_version_ios:", AppConfDirective::MinimumVersion, PackagePlatform::Ios},
    {"min_version_desktop:", AppConfDirective::MinimumVersion, PackagePlatform::Desktop},
    {"min_version:", AppConfDirective::MinimumVersion, std::nullopt},
    {"cur_version_android:", AppConfDirective::CurrentVersion, PackagePlatform::Android},
    {"cur_version_ios:", AppConfDirective::CurrentVersion, PackagePlatform::Ios},
    {"cur_version_desktop:", AppConfDirective::CurrentVersion, PackagePlatform::Desktop},
    {"cur_version:", AppConfDirective::CurrentVersion, std::nullopt},
    {"trade_key", AppConfDirective::TradeKey, std::nullopt},
    {"Topic:", AppConfDirective::Topic, std::nullopt},
}};

RelayHostForm &hostForm() {
    static RelayHostForm form{QStringLiteral("relay-"), QStringLiteral(".tessaro.app")};
    return form;
}

// Identifiers become part of a host name: letters, digits and '-' only.
bool isRelayId(const QString &id) {
    if (id.isEmpty() || id.size() > MAX_RELAY_ID) {
        return false;
    }
    for (const QChar c : id) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// The hosts of a comma-separated identifier list; no value when any identifier is unusable, so
// that a damaged list is never applied in part.
std::optional<QStringList> hostsOfIds(const QString &ids) {
    QStringList hosts;
    for (const QString &part : ids.split(QLatin1Char(','))) {
        const QString id = part.trimmed();
        if (!isRelayId(id)) {
            return std::nullopt;
        }
        hosts << hostForm().mPrefix + id + hostForm().mSuffix;
    }
    return hosts;
}

AppConfLine argumentOf(const QString &line, const Beginning &beginning) {
    const QString rest = line.mid(static_cast<qsizetype>(qstrlen(beginning.mText)));
    switch (beginning.mDirective) {
    case AppConfDirective::Relay:
        return {AppConfDirective::Relay, line};
    case AppConfDirective::MinimumVersion:
    case AppConfDirective::CurrentVersion:
        return {beginning.mDirective, rest.trimmed()};
    case AppConfDirective::Topic:
        if (line.size() < MIN_TOPIC_LINE) {
            return {AppConfDirective::Other, line};
        }
        return {AppConfDirective::Topic, rest};
    default:
        return {beginning.mDirective, rest};
    }
}

} // namespace

AppConfLine classifyAppConfLine(const QString &line, PackagePlatform platform) {
    if (line.size() < 2 || line.startsWith(QLatin1Char('#'))) {
        return {AppConfDirective::Skip, QString()};
    }
    for (const Beginning &beginning : BEGINNINGS) {
        if (!line.startsWith(QLatin1String(beginning.mText))) {
            continue;
        }
        if (beginning.mOnly && *beginning.mOnly != platform) {
            break; // another platform's version line: an ordinary line here
        }
        return argumentOf(line, beginning);
    }
    return {AppConfDirective::Other, line};
}

const RelayHostForm &relayHostForm() {
    return hostForm();
}

void setRelayHostForm(RelayHostForm form) {
    hostForm() = std::move(form);
}

std::optional<QStringList> relayHostsOf(const QString &line) {
    const QStringList halves = line.split(QLatin1Char(':'));
    std::optional<QStringList> hosts = halves.size() == 2 ? hostsOfIds(halves[1]) : std::nullopt;
    if (!hosts) {
        spdlog::error("invalid appv2.conf format: {}", shownAppConfLine(line));
    }
    return hosts;
}

std::optional<std::pair<QString, QString>> tradeKeyOf(const QString &rest) {
    const QStringList parts = rest.mid(1).split(QLatin1Char('-'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        return std::nullopt;
    }
    return std::pair{parts[0], parts[1]};
}

QString shownAppConfLine(const QString &line) {
    constexpr qsizetype LOGGED_CHARS = 120;
    return printable(line.left(LOGGED_CHARS));
}
