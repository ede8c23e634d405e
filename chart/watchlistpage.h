#pragma once

// The watchlist: the user's own symbols with their short names, their quotes (last price, change
// and percent against the previous close, the session's volume, high and low; "not live" while
// nothing keeps the symbol live) and the dashboard's formations under each. Tapping an entry
// shows it in the topmost chart window (unless some window shows it already) and closes the page;
// swiping it sideways removes it from the list, which is stored at once.

#include "chart/settingspage.h"
#include "chart/watchquotes.h"

#include <QHash>

class WatchList : public SettingsPage {
    Q_OBJECT

public:
    explicit WatchList(QWidget *host);

private:
    void rebuild();
    void addHint(const QString &key);
    void addEntry(const QString &name);
    void remove(const QString &name);
    void pick(const QString &name);
    void showQuote(const QString &name);

    WatchQuotes mQuotes;
    QHash<QString, QString> mShortNames;
    QHash<QString, double> mShownLast; // a new last price flashes
};

// The short names of the symbol info file by symbol; empty when it cannot be read.
QHash<QString, QString> symbolShortNames();

// A quote's two lines at the right of a watchlist row.
QString watchQuoteText(const WatchQuote &quote);

// The dash shown where a value is not known yet.
inline constexpr const char *NO_VALUE = "\u2013";
