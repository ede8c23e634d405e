#pragma once

// The user's named watchlists. The first is the list every version keeps under "watchlist"
// (`AppData::mWatchList`); its name and the lists after it are stored as one JSON text under
// "watchlists":
//   {"firstName": "Banks", "others": [{"name": "Tech", "symbols": ["FPT", "CMG"]}]}
// The text is read whole or not at all: a wrong kind anywhere refuses it (logged), so a damaged
// value never leaves half the lists; names that could not name a symbol file are dropped.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct NamedList {
    QString mName;
    QStringList mSymbols;

    bool operator==(const NamedList &other) const = default;
};

struct StoredWatchLists {
    QString mFirstName;
    std::vector<NamedList> mOthers;
};

// The stored text of the first list's name and the other lists.
QString watchListsText(const StoredWatchLists &lists);

// The lists of a stored text; none (logged) when it is not of the form above.
std::optional<StoredWatchLists> parseWatchLists(const QString &text);
