/*
 * Turns the wanted topics into joins and leaves. Each wanted topic goes into a kept list, and a
 * topic not yet held is joined. A topic held on entry that is missing from the kept list is left.
 * The list is sent once, and only when anything changed.
 */
#include "notificationchanges.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "topics.h"

namespace {

// A signal feed follows its option: joined while set, left while not.
bool applyFeed(bool wanted, const QString &topic, QStringList &kept) {
    const bool held = appData.mTopics && appData.mTopics->contains(topic);
    if (wanted) {
        kept << topic;
        return !held && useTopic(topic);
    }
    return held && removeTopic(topic);
}

} // namespace

bool applyNotificationChanges(const std::vector<TopicInfo> &alerts) {
    if (!appData.mTopics) {
        spdlog::info("notifications: the topics are not loaded, nothing applied");
        return false;
    }
    // A copy taken before any join or leave, so the last loop sees the topics as they were on
    // entry.
    const QStringList old = *appData.mTopics;
    QStringList kept;
    bool changed = applyFeed(appData.mSignalsNotiOption, QString::fromLatin1(SIGNALS_TOPIC), kept);
    // The call comes first so the second feed is applied even when the first already changed
    // something; with the call after ||, it would be skipped.
    changed = applyFeed(appData.mVNSignalsNotiOption, QString::fromLatin1(VN_SIGNALS_TOPIC), kept) || changed;
    for (const TopicInfo &alert : alerts) {
        const std::optional<QString> topic = alert.getRaw();
        // Unreadable, too short or repeated alerts are neither joined nor kept, so a topic they
        // matched is left by the last loop.
        if (!topic || topic->size() < MIN_ALERT_TOPIC || kept.contains(*topic)) {
            continue;
        }
        kept << *topic;
        if (!appData.mTopics->contains(*topic)) {
            changed = useTopic(*topic) || changed;
        }
    }
    for (const QString &topic : old) {
        if (!kept.contains(topic)) {
            changed = removeTopic(topic) || changed;
        }
    }
    if (changed) {
        startSetTopicsCmd();
    }
    return changed;
}
