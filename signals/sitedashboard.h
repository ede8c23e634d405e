#pragma once

// The market dashboard: for its market day, the symbols with notable moves in eight named lists.
// Built from the server's dashboard text, which is also kept as the file "market_info".

#include <QString>
#include <QStringList>

#include <array>
#include <map>

class SiteDashboard {
public:
    static constexpr std::array<const char *, 8> KEYS{"d1up",    "d1down", "w1up",     "w1down",
                                                      "highvol", "lowvol", "breakout", "breakdown"};

    // Parses the text (keeping what parsed before an error), saves it as "market_info" when save
    // is set (a few seconds later: only the newest of a burst is written), and logs the date and
    // the lists.
    explicit SiteDashboard(const QString &text, bool save = true);

    // The text under a watch-list entry: "BUY" for a daily buy signal of the dashboard's day, else
    // the analytics list notes, then the names of the dashboard lists that hold the symbol.
    [[nodiscard]] QString getSymbolFormations(const QString &name) const;

    int mYmd = 0;
    std::map<QString, QStringList> mLists;

private:
    void parse(const QString &text);
};
