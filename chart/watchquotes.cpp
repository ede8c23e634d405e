/*
 * Keeps each followed name's session and the quote shown for it. setNames drops names no longer
 * listed, and for each new name reads the stored session once, takes a live hold when holding, and
 * computes a first quote. The tick calls refresh, which folds the live symbol's newer minute bars
 * into the session through follow and emits changed only when the quote or live flag differs from
 * before. The tick runs while at least one name is set.
 */
#include "watchquotes.h"

#include "core/appdata.h"
#include "core/livesymbols.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolfile.h"

#include <QFile>

namespace {

// The session on disk; nothing for a name without a history file (not every symbol has one).
SessionBars storedSession(const QString &name) {
    const std::optional<QString> path = symbolFilePath(name);
    // No path, or a path with no file, gives an empty session; a file that fails to read also
    // gives an empty one through value_or.
    if (!path || !QFile::exists(*path)) {
        return {};
    }
    return readSessionBars(*path).value_or(SessionBars{});
}

// The symbol's minutes from the session's last one on (that one may still be forming).
std::vector<Bar> minutesSince(const Symbol &symbol, const SessionBars &session) {
    const std::vector<Bar> &bars = symbol.mT1Bars;
    if (session.mMinutes.empty()) {
        return bars;
    }
    // Walks back while bars are at or after the session's last minute, so that minute is sent
    // again (its bar may have grown) along with every later one; with bars in time order, a
    // session ending at 10:05 and live bars 10:03 to 10:07 give 10:05, 10:06 and 10:07.
    const int64_t from = session.mMinutes.back().mDateTime;
    auto first = bars.end();
    while (first != bars.begin() && std::prev(first)->mDateTime >= from) {
        --first;
    }
    return {first, bars.end()};
}

} // namespace

bool WatchQuote::operator==(const WatchQuote &other) const {
    // Equal only when both lack a quote or both have one whose fields match exactly; the live
    // flags must match either way.
    if (mLive != other.mLive || mQuote.has_value() != other.mQuote.has_value()) {
        return false;
    }
    if (!mQuote) {
        return true;
    }
    const Quote &a = *mQuote;
    const Quote &b = *other.mQuote;
    return a.mLast == b.mLast && a.mPreviousClose == b.mPreviousClose && a.mVolume == b.mVolume && a.mHigh == b.mHigh &&
           a.mLow == b.mLow && a.mDateTime == b.mDateTime;
}

WatchQuotes::WatchQuotes(LiveHold hold, QObject *parent)
    : QObject(parent)
    , mHold(hold) {
    mTick.setInterval(TICK_MS);
    connect(&mTick, &QTimer::timeout, this, &WatchQuotes::refresh);
}

void WatchQuotes::setNames(const QStringList &names) {
    mNames = names;
    // Erasing through the returned iterator keeps the loop valid while names that left the list
    // are dropped along with this list's hold on them.
    for (auto it = mFollowed.begin(); it != mFollowed.end();) {
        it = names.contains(it.key()) ? std::next(it) : mFollowed.erase(it);
    }
    for (const QString &name : names) {
        // A name already followed keeps its session and hold, so calling again with the same names
        // reads no files.
        if (!mFollowed.contains(name)) {
            Followed &followed = mFollowed[name];
            followed.mKept = mHold == LiveHold::Hold ? keepLive(name) : nullptr;
            followed.mSession = storedSession(name);
            follow(followed, name);
        }
    }
    // The tick is started only when idle, so a running tick keeps its phase.
    if (names.isEmpty()) {
        mTick.stop();
    } else if (!mTick.isActive()) {
        mTick.start();
    }
}

WatchQuote WatchQuotes::quote(const QString &name) const {
    const auto followed = mFollowed.find(name);
    return followed == mFollowed.end() ? WatchQuote{} : followed->mShown;
}

void WatchQuotes::refresh() {
    // An exception ends this pass for the remaining names too; it is logged and the next tick
    // tries again.
    try {
        for (const QString &name : mNames) {
            const auto followed = mFollowed.find(name);
            if (followed == mFollowed.end()) {
                continue;
            }
            const WatchQuote before = followed->mShown;
            follow(*followed, name);
            if (!(followed->mShown == before)) {
                Q_EMIT changed(name);
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("watchlist quotes: {}", error.what());
    }
}

void WatchQuotes::follow(Followed &followed, const QString &name) {
    // Without a live symbol the stored session alone gives the quote; mLive needs both a live
    // symbol and a connection.
    const Symbol *symbol = liveSymbol(name);
    if (symbol != nullptr) {
        followed.mSession.add(minutesSince(*symbol, followed.mSession));
    }
    followed.mShown.mQuote = quoteOf(followed.mSession);
    followed.mShown.mLive = symbol != nullptr && appData.isConnected();
}
