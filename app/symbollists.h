#pragma once

// The symbol list ("symlist": every name the servers know, world symbols marked by a leading "1")
// and its refresh from the server. The list comes from outside: a list that does not parse is
// refused whole (logged) and the names in use stay.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>

#include <map>
#include <optional>

struct SymLists {
    QStringList names;   // Vietnamese market names, sorted
    QStringList fxNames; // world symbols without their "1", sorted
};

// The lists of a symlist text; expired covered warrants (expiry year + 1 below thisYear, two digits)
// are left out. No value when an entry is empty, holds a blank or a control byte, or could not
// name a file.
std::optional<SymLists> parseSymList(const QByteArray &text, int thisYear);

// Lower-case first-letter code -> position of the first name starting with it.
std::map<int, int> firstLetterIndex(const QStringList &sortedNames);

// Reads "symlist" of the app folder into appData (names, world names, first-letter index).
QCoro::Task<> parseSymListData();

// Reads the list when none is loaded, then starts the downloads of newer list files.
QCoro::Task<> getSymListInfo();

// Makes a downloaded "symlist.gz" replace the names in use, and a desktop sign-in refresh the list
// files.
void installSymbolListHook();
