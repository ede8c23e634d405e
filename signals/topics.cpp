/*
 * Keeps appData.mTopics, the account's topic list, in step with the data server and the push
 * service. getTopics loads the list once per sign-in through parseTopicsReply, and it may start
 * sendSetTopicsCmd and subscribe each topic. sendSetTopicsCmd posts tokenTopicsText to the server
 * and then to the relays. useTopic and removeTopic change the list and start detached subscribe or
 * unsubscribe tasks without awaiting them. Both return false until getTopics has set
 * appData.mTopics.
 */
#include "topics.h"

#include "core/appdata.h"
#include "core/detached.h"
#include "core/deviceidentity.h"
#include "core/logging.h"
#include "net/httprequest.h"
#include "net/sessionhooks.h"
#include "platform/pushservice.h"
#include "topicinfo.h"

#include <exception>

namespace {

constexpr qsizetype MIN_TOPIC_LENGTH = 6;
constexpr qsizetype SHOWN_REPLY = 200;

bool isSignalFeed(const QString &topic) {
    return topic == QLatin1String(SIGNALS_TOPIC) || topic == QLatin1String(VN_SIGNALS_TOPIC);
}

// A topic the push service and the notifications page can take: a signal feed or a readable alert.
bool isUsableTopic(const QString &topic) {
    if (isSignalFeed(topic)) {
        return true;
    }
    // A topic that is not a signal feed is parsed as an alert, and one that cannot be parsed logs
    // its own line.
    const TopicInfo alert(topic);
    return !alert.mIndicator.isEmpty() && !alert.mSymbol.isEmpty();
}

nlohmann::ordered_json setTopicsBody() {
    nlohmann::ordered_json body;
    body["deviceid"] = getDeviceId().toStdString();
    body["token_topics"] = tokenTopicsText().toStdString();
    return body;
}

// The topic is taken by value because the coroutine is detached and runs after useTopic has
// returned.
QCoro::Task<> subscribeWithRetry(QString topic) {
    if (co_await pushService().subscribe(topic)) {
        co_return;
    }
    spdlog::error("subscribe {} refused", topic);
    spdlog::debug("try again");
    // One immediate retry. A second refusal is only logged, and the topic stays in
    // appData.mTopics.
    if (!co_await pushService().subscribe(topic)) {
        spdlog::error("subscribe {} refused again", topic);
    }
}

QCoro::Task<> unsubscribeDetached(QString topic) {
    if (!co_await pushService().unsubscribe(topic)) {
        spdlog::error("unsubscribe {} refused", topic);
    }
}

} // namespace

QString tokenTopicsText() {
    // With no token and topics [a, b] the text is "|a;b". With nothing loaded it is "|".
    return appData.mFirebaseToken.value_or(QString()) + u'|' + appData.mTopics.value_or(QStringList()).join(u';');
}

std::optional<TopicsReply> parseTopicsReply(const QByteArray &body, const QString &token) {
    const QString text = QString::fromUtf8(body);
    // The body must be at least two characters and wrapped in double quotes. The quotes are
    // stripped before splitting at "|".
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) {
        spdlog::error("getTopics: the reply is not a quoted text: {}", printable(text.left(SHOWN_REPLY)));
        return std::nullopt;
    }
    const QStringList parts = text.mid(1, text.size() - 2).split(u'|');
    TopicsReply reply;
    // A "zero" reply gives mNone and an empty topic list.
    if (parts.first().startsWith(QLatin1String("zero"))) {
        reply.mNone = true;
        return reply;
    }
    // The token is compared only when the reply has exactly two parts. A one-part reply is read
    // entirely as the topic list.
    reply.mOldToken = parts.size() == 2 && parts.first().trimmed() != token.trimmed();
    for (const QString &entry : parts.last().split(u';')) {
        if (entry.size() < MIN_TOPIC_LENGTH) {
            continue;
        }
        if (!isUsableTopic(entry)) {
            spdlog::error("getTopics: topic skipped: {}", printable(entry.left(SHOWN_REPLY)));
            continue;
        }
        reply.mTopics << entry;
    }
    return reply;
}

QCoro::Task<bool> getTopics(bool subscribe) {
    try {
        // A list that is already loaded, even an empty one, or a missing session token ends the
        // call before any request.
        if (appData.mTopics || appData.mToken.isEmpty()) {
            co_return false;
        }
        nlohmann::ordered_json body;
        body["mobile_device_id"] = getDeviceId().toStdString();
        const HttpResult result = co_await postRequest(QStringLiteral("/gettopics"), body);
        if (result.status != 200) {
            spdlog::debug("getTopics {} {}", result.status, printable(replyText(result).left(SHOWN_REPLY)));
            co_return false;
        }
        const auto reply = parseTopicsReply(result.body, appData.mFirebaseToken.value_or(QString()));
        if (!reply || appData.mTopics) {
            co_return false; // unreadable, or another load finished first
        }
        // A "zero" reply stores an empty list, which marks the topics as loaded for this sign-in.
        appData.mTopics = reply->mTopics;
        // Topics are written back only when the reply was not "zero", and then only when
        // subscribing or when the server holds another token.
        if (!reply->mNone && (subscribe || reply->mOldToken)) {
            startSetTopicsCmd();
        }
        if (subscribe) {
            // A copy is iterated because useTopic or removeTopic can change appData.mTopics while
            // a subscription is being awaited.
            const QStringList topics = *appData.mTopics;
            for (const QString &topic : topics) {
                spdlog::debug("subscribe {}", topic);
                if (!co_await pushService().subscribe(topic)) {
                    spdlog::error("subscribe {} refused", topic);
                }
            }
        }
        co_return true;
    } catch (const std::exception &error) {
        spdlog::error("getTopics: {}", error.what());
        co_return false;
    }
}

QCoro::Task<bool> sendSetTopicsCmd() {
    try {
        const nlohmann::ordered_json body = setTopicsBody();
        const QString shownId = shortDeviceId(getDeviceId());
        const HttpResult first = co_await postRequest(QStringLiteral("/settopics"), body);
        if (first.status == 200) {
            spdlog::debug("{} 200", shownId);
            co_return false;
        }
        spdlog::debug("trying other server");
        // The server and the relay list are copied before the awaits, so changes made meanwhile do
        // not affect this loop.
        const QString tried = appData.mServer;
        const QStringList relays = appData.mRelayList;
        for (const QString &host : relays) {
            if (host == tried) {
                continue;
            }
            HttpOptions options;
            options.host = host;
            const HttpResult result = co_await postRequest(QStringLiteral("/settopics"), body, options);
            // The first relay that answers 200 ends the loop. Failures are logged, and the next
            // relay is tried.
            if (result.status == 200) {
                spdlog::debug("{} 200 from {}", shownId, host);
                break;
            }
            spdlog::debug("settopics {} from {}: {}", result.status, host, result.error);
        }
        // true means only that the first host failed, whether or not a relay accepted the request.
        // An exception also gives true.
        co_return true;
    } catch (const std::exception &error) {
        spdlog::error("sendSetTopicsCmd: {}", error.what());
        co_return true;
    }
}

void startSetTopicsCmd() {
    startDetached([]() -> QCoro::Task<> { co_await sendSetTopicsCmd(); }(), QStringLiteral("sendSetTopicsCmd"));
}

bool useTopic(const QString &topic) {
    if (appData.mTopicConfig.empty() || !appData.mTopics || appData.mTopics->contains(topic)) {
        return false;
    }
    // The topic is added at once and stays in the list even if the push service refuses it.
    appData.mTopics->append(topic);
    spdlog::debug("subscribe {}", topic);
    startDetached(subscribeWithRetry(topic), QStringLiteral("subscribe"));
    return true;
}

bool removeTopic(const QString &topic) {
    if (!appData.mTopics || !appData.mTopics->contains(topic)) {
        return false;
    }
    // Every copy of the topic is removed before leaving it at the push service.
    appData.mTopics->removeAll(topic);
    spdlog::debug("unsubscribe {}", topic);
    startDetached(unsubscribeDetached(topic), QStringLiteral("unsubscribe"));
    return true;
}

void installTopicHooks() {
    // The hook always subscribes. Whether topics are written back is still decided by the reply,
    // as in getTopics.
    sessionHooks().getTopics = [] { return getTopics(true); };
}
