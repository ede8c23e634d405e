#pragma once

// What each line of the configuration text appv2.conf means, apart from applying it: the parsing
// that needs no awaited step (applying is AppConfParser, net/appconfparser.h). The lines come from
// servers; a malformed one yields no value and is logged.

#include "platform/deviceinfo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

enum class AppConfDirective {
    Skip,           // a comment or a line too short to mean anything
    Relay,          // the relay servers
    MinimumVersion, // the oldest version allowed to connect
    CurrentVersion, // the newest version, offered as an update
    TradeKey,       // one entry of the trade-key table
    Topic,          // opens an alert-topic section
    Other,          // a line of the open topic section, if any
};

struct AppConfLine {
    AppConfDirective mDirective = AppConfDirective::Skip;
    // Relay: the whole line; versions: the version; trade key: what follows "trade_key"; topic:
    // the topic name; other: the whole line.
    QString mArgument;
};

// What a trimmed line is, for a package of the given platform: the first directive whose beginning
// the line has wins, and a version line of another platform is an ordinary line.
AppConfLine classifyAppConfLine(const QString &line, PackagePlatform platform);

// How a relay identifier becomes a host name: prefix + identifier + suffix. A setting, so that a
// test can map identifiers to loopback ports.
struct RelayHostForm {
    QString mPrefix;
    QString mSuffix;
};

const RelayHostForm &relayHostForm();
void setRelayHostForm(RelayHostForm form);

// The hosts named by a "relay" line, in line order; no value (logged) when the line does not have
// exactly one ":" or names an empty or unusable identifier.
std::optional<QStringList> relayHostsOf(const QString &line);

// The code and trade key of what follows "trade_key" (a separator character, then code-key); no
// value unless both halves are there.
std::optional<std::pair<QString, QString>> tradeKeyOf(const QString &rest);

// A line from a server as it goes into the log: without control characters, and cut short.
QString shownAppConfLine(const QString &line);
