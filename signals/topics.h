#pragma once

// The account's alert topics: loading them from the data server after a sign-in ("/gettopics"),
// storing them with the device's messaging token ("/settopics"), and joining or leaving one topic
// at the device's push service (platform/pushservice.h).

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr const char *SIGNALS_TOPIC = "signals";
inline constexpr const char *VN_SIGNALS_TOPIC = "vnsignals";
inline constexpr const char *NEWS_TOPIC = "news";

// A "/gettopics" reply, read completely before anything is applied.
struct TopicsReply {
    QStringList mTopics;
    bool mOldToken = false; // the server holds a messaging token other than this device's
    bool mNone = false;     // a "zero" reply: the account has no topics, and nothing is stored back
};

// Reads the reply's body (a quoted text: "zero..." or token "|" topics joined with ";"); none when
// it is not a quoted text. Entries shorter than 6 characters are dropped; an entry that is neither
// a signal feed nor a readable alert is dropped with a log line and the others stay.
std::optional<TopicsReply> parseTopicsReply(const QByteArray &body, const QString &token);

// Loads appData.mTopics once per sign-in (false when they are loaded already, without a session,
// or on failure) and, when subscribe, joins the device to each topic.
QCoro::Task<bool> getTopics(bool subscribe = false);

// Stores the messaging token and the topics on the server, trying the relays when the server
// fails; true when the first host failed.
QCoro::Task<bool> sendSetTopicsCmd();

// Starts sendSetTopicsCmd without waiting for it.
void startSetTopicsCmd();

// Adds a topic to appData.mTopics and joins it at the push service (not awaited); false when the
// configuration is not loaded, the topics are not loaded or already hold it.
bool useTopic(const QString &topic);

// Removes a topic from appData.mTopics and leaves it at the push service (not awaited); false when
// the topics are not loaded or do not hold it.
bool removeTopic(const QString &topic);

// The text "/settopics" stores: the messaging token, "|", the topics joined with ";".
QString tokenTopicsText();

// Lets the sign-in load the topics and join the device to them.
void installTopicHooks();
