#pragma once

// The server's text configuration, appv2.conf: one directive per line, applied to appData from the
// top down. The first line is the configuration's date stamp; the others name the relay servers,
// the minimum and current application versions, the trade-key table and the alert-topic sections.
// The text comes from servers, so every line is checked (net/appconflines.h) before it changes
// anything: a malformed line is logged and skipped whole.

#include "net/appconflines.h"
#include "platform/deviceinfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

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
