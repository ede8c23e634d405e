#pragma once

// A file of the app folder holding {"version": 1, KEY: [...]}, written whole and atomically. A
// file that does not read as that is set aside as NAME.bad (an older one there is replaced), so the
// program starts without it and the user still has the text to mend.

#include <QString>

#include <nlohmann/json.hpp>

enum class ListFileState { Missing, Read, SetAside };

struct ListFile {
    ListFileState mState = ListFileState::Missing;
    // The entries under the key; each is still to be checked by the reader.
    nlohmann::json mEntries = nlohmann::json::array();
};

ListFile readListFile(const QString &fileName, const char *key);

// Writes {"version": 1, key: entries} through a temporary copy; false (logged) when it failed.
bool writeListFile(const QString &fileName, const char *key, nlohmann::ordered_json entries);
