/*
 * Applies a configuration text from the top down. apply checks the date stamp and records it in
 * appData. It then classifies each later trimmed line and awaits applyLine for it, so a relay
 * change or a version check finishes before the next line. mTopic carries state between lines: a
 * Topic line opens a section, and later Other lines append to it until the next Topic line.
 */
#include "appconfparser.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "net/serverselection.h"
#include "net/versioncheck.h"

AppConfParser::AppConfParser(PackagePlatform platform)
    : mPlatform(platform) {}

QCoro::Task<bool> AppConfParser::apply(QStringList lines) {
    bool isStamp = false;
    // An empty list leaves isStamp false, so it fails like a bad stamp.
    const int stamp = lines.isEmpty() ? 0 : lines.first().trimmed().toInt(&isStamp);
    if (!isStamp) {
        spdlog::error("appv2.conf: the first line is not a date stamp: {}",
                      shownAppConfLine(lines.isEmpty() ? QString() : lines.first()));
        co_return false;
    }
    appData.mYmdAppv2Conf = stamp;
    // Reset for each text, so Other lines before the first Topic line are dropped.
    mTopic.reset();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        co_await applyLine(classifyAppConfLine(lines[i].trimmed(), mPlatform));
    }
    co_return true;
}

QCoro::Task<> AppConfParser::applyLine(AppConfLine line) {
    switch (line.mDirective) {
    case AppConfDirective::Skip:
        break;
    case AppConfDirective::Relay:
        co_await applyRelay(line.mArgument);
        break;
    case AppConfDirective::MinimumVersion:
        co_await runMinimumCheck(line.mArgument, mPlatform);
        break;
    case AppConfDirective::CurrentVersion:
        co_await runUpdateCheck(line.mArgument, mPlatform);
        break;
    case AppConfDirective::TradeKey:
        if (const auto entry = tradeKeyOf(line.mArgument)) {
            appData.mTradeKey[entry->first] = entry->second;
        } else {
            spdlog::debug("appv2.conf: trade_key line without code and key skipped");
        }
        break;
    case AppConfDirective::Topic:
        openTopic(line.mArgument);
        break;
    case AppConfDirective::Other:
        addToTopic(line.mArgument);
        break;
    }
}

QCoro::Task<> AppConfParser::applyRelay(QString line) {
    const std::optional<QStringList> hosts = relayHostsOf(line);
    // An unusable relay line, or one naming the list already held, skips the best-server search.
    if (!hosts || *hosts == appData.mRelayList) {
        co_return;
    }
    appData.mRelayList = *hosts;
    co_await updateBestServer();
}

void AppConfParser::openTopic(const QString &name) {
    // Reopening a known topic empties its lines but keeps its place in mTopicOrder.
    appData.mTopicConfig[name] = QStringList();
    if (!appData.mTopicOrder.contains(name)) {
        appData.mTopicOrder.append(name);
    }
    mTopic = name;
}

void AppConfParser::addToTopic(const QString &line) const {
    if (mTopic) {
        appData.mTopicConfig[*mTopic].append(line);
    }
}
