#pragma once

// The server's text configuration, appv2.conf: one directive per line, applied to appData from the
// top down. The first line is the configuration's date stamp; the others name the relay servers,
// the minimum and current application versions, the trade-key table and the alert-topic sections.
// The text comes from servers, so every line is checked before it changes anything: a malformed
// line is logged and skipped whole.

#include "platform/deviceinfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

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

class AppConfParser {
public:
    explicit AppConfParser(PackagePlatform platform);

    // Applies the lines in order, awaiting each step (a new server choice, a version dialog)
    // before the next line. False, with nothing applied, when the first line is not a date
    // stamp. Entries of the trade-key table and the topic sections are only added or replaced.
    QCoro::Task<bool> apply(QStringList lines);

private:
    QCoro::Task<> applyLine(AppConfLine line);
    static QCoro::Task<> applyRelay(QString line);
    void openTopic(const QString &name);
    void addToTopic(const QString &line) const;

    PackagePlatform mPlatform;
    std::optional<QString> mTopic; // the open topic section
};
