#pragma once

// The stored configuration ("appv2.conf.md5", a protected file) and what the "/getappconf" reply
// does to it. The request itself, its time-out and the sweep over the relays belong to the request
// layer, which hands each reply to handleAppConfReply and asks tryNextHostAfter what to do next.

#include "core/appfiles.h"
#include "platform/deviceinfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

// A configuration text larger than this is refused: real ones are a few kilobytes.
inline constexpr qsizetype MAX_APP_CONF_CHARS = 1 << 20;

// Parses the stored configuration. False when the file is absent, unreadable (a garbage file reads
// as nothing) or its first line is not a date stamp; directives applied before a failure stay.
QCoro::Task<bool> loadAppConfFromFile(PackagePlatform platform = packagePlatform());

// The local half of bringing the configuration up to date, run before anything is requested:
// parses the stored configuration when none is loaded yet, and, once a configuration is loaded and
// no signal is in memory, reads the stored signal lines. The lines are returned, oldest first, for
// the caller to pass to addGenSignal; an empty list when there is nothing to load.
QCoro::Task<QStringList> loadLocalAppConf();

// The stored signal lines; logs their count, and deletes a file holding too many.
QStringList readStoredSignals();

// The "/getappconf" request body: the stored configuration's date stamp, 0 when none is known.
nlohmann::ordered_json appConfRequestBody();

enum class AppConfReply {
    Applied,       // a new configuration was stored and parsed
    Current,       // the server's copy is not newer than ours
    TokenRejected, // 400 or 401: the token was cleared and the user told to sign in again
    Failed,        // any other status, or a reply that is not what the server sends
};

// Applies one "/getappconf" reply: the status with its reason phrase, and the parsed body (only
// read for status 200). A new configuration is checked (size, date stamp) before it replaces the
// stored copy, so a broken reply never displaces a working configuration.
QCoro::Task<AppConfReply> handleAppConfReply(int status, QString reasonPhrase, nlohmann::ordered_json body);

// Whether the request goes on to the next relay after this reply: from the current server only a
// failure sends it to the relays; from a relay only an applied configuration ends the sweep (and
// makes that relay the current server).
bool tryNextHostAfter(AppConfReply reply, bool fromCurrentServer);
