#pragma once

// The quotes of a list of symbols, kept for the views that show them: each name's session read
// once from its history file, then followed through the live bars of the symbol that something
// keeps loaded (`liveSymbol`). Each followed name is held live (`keepLive`) while it is followed;
// a name the service refuses (the server's symbol limit) stays live only in a window. The bars are looked at on a
// coalescing tick, so a row changes at most a few times a second however fast frames arrive, and `changed` names only
// the rows whose quote or live state moved.

#include "core/quote.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

struct WatchQuote {
    std::optional<Quote> mQuote;
    bool mLive = false; // false: the price is the last one stored, not a current one

    bool operator==(const WatchQuote &other) const;
};

// Whether the followed names are held live (a watchlist) or only read while something else keeps
// them live (the symbol browser, which lists far more names than the server's symbol limit).
enum class LiveHold { Hold, Observe };

class WatchQuotes : public QObject {
    Q_OBJECT

public:
    // The interval of the coalescing tick.
    static constexpr int TICK_MS = 250;

    explicit WatchQuotes(LiveHold hold = LiveHold::Hold, QObject *parent = nullptr);

    // The names followed; sessions of names new to the list are read from their files.
    void setNames(const QStringList &names);

    // The quote shown for a followed name; none for another.
    [[nodiscard]] WatchQuote quote(const QString &name) const;

    // Looks at every name's live bars now (the tick does this by itself).
    void refresh();

Q_SIGNALS:
    void changed(const QString &name);

private:
    struct Followed {
        SessionBars mSession;
        WatchQuote mShown;
        std::shared_ptr<void> mKept; // null: nothing keeps it live for this list
    };

    void follow(Followed &followed, const QString &name);

    QStringList mNames;
    QHash<QString, Followed> mFollowed;
    QTimer mTick;
    LiveHold mHold;
};
