#pragma once

// What the program does with its push messages: it asks the push service for the device's
// messaging token, installs the message listeners, and shows a message that arrives (a banner on
// the home page) or, for an alert the user opened from the notification tray, the chart it names.

#include "platform/pushservice.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>

// A message's title and body: the data's own, else those under "notification", else under "data";
// each cut to its first 1,000 characters (and an ellipsis).
struct PushText {
    QString mTitle;
    QString mBody;
};

PushText pushText(const PushData &data);

// Asks for the messaging token; with one, keeps it in appData.mFirebaseToken and the preference
// "firebase_token" (joining "news" the first time), and installs the listeners.
QCoro::Task<> firebaseCloudMessaging_Listeners();

// Whether the home timer asks for the token at this tick: while there is none, every fourth tick.
bool pushListenersDue(int64_t tick);

// Handles one message once the home page shows its windows: a message in front (or without a
// title) shows its body in the banner; an opened alert whose title starts with a symbol and a
// timeframe code shows that chart in the last window.
QCoro::Task<> messageHandler(PushData data, bool foreground = false);
