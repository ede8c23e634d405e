#pragma once

// The data server the user chose on the connection page: checked, stored in the preference store
// ("server"), and taken at start unless --server names another for this run.

#include <QString>

#include <optional>

// The canonical "host" or "host:port" of a typed server: a host name (letters, digits and '-' in
// dot-separated labels of at most 63, at most 253 in all) or a dotted IPv4 address, and a port
// 1..65535 written without leading zeros. No value for anything else: a path, a scheme, a space,
// a user part, a port out of range.
std::optional<QString> normalizedServer(const QString &typed);

// The stored choice; no value when none is stored or the stored text is not a server (logged).
std::optional<QString> storedServer();

// Stores the choice; false when the store failed (logged).
bool storeServer(const QString &server);

// The host a sign-in starts from at this start: the command line's, else the stored choice, else
// the built-in host. Sets both appData.mServer and appData.mHomeServer.
void applyServerChoice(const QString &commandLineServer);
