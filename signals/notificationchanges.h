#pragma once

// What closing the notifications page does: the topics the page now asks for are compared with
// appData.mTopics, the device joins and leaves topics accordingly, and one "/settopics" stores the
// new list when anything changed.

#include "topicinfo.h"

#include <vector>

// Applies the signal feed options and the edited alerts; true when a topic was joined or left
// (and the list is being sent to the server).
bool applyNotificationChanges(const std::vector<TopicInfo> &alerts);

// Alerts written shorter than this are no alerts.
inline constexpr qsizetype MIN_ALERT_TOPIC = 10;
