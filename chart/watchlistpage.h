#pragma once

// The watchlist: the user's own symbols with the dashboard's formations under each. Tapping an
// entry shows it in the topmost chart window (unless some window shows it already) and closes the
// page; swiping it sideways removes it from the list, which is stored at once.

#include "chart/settingspage.h"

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
};

// The dash shown where a value is not known yet.
inline constexpr const char *NO_VALUE = "\u2013";
