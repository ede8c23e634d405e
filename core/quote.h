#pragma once

// A symbol's quote: its last price, the change against the previous session's close and the
// session's volume, high and low, derived from the one-minute bars. A session is a calendar day
// with bars, so the previous close reaches back over weekends and holidays to the last day that
// traded. Widget-free: the watchlist and the symbol browser show it, the tests check it as a table.

#include "core/bar.h"

#include <QString>

#include <optional>
#include <vector>

struct Quote {
    double mLast = 0.0;
    std::optional<double> mPreviousClose; // none when the history holds no earlier session
    int64_t mVolume = 0;
    double mHigh = 0.0;
    double mLow = 0.0;
    int64_t mDateTime = 0; // the minute of the last price

    [[nodiscard]] std::optional<double> change() const;
    [[nodiscard]] std::optional<double> changePercent() const;
};

// The newest session's minutes and the close of the session before it.
struct SessionBars {
    std::optional<double> mPreviousClose;
    std::vector<Bar> mMinutes; // by minute, all of one day

    // Merges minutes in: a minute already held is replaced (the live bar still forming), a later
    // one appended, one of a later day starts a new session whose previous close is the last
    // close held; older minutes and invalid bars are left out.
    void add(const std::vector<Bar> &minutes);
};

// The quote of the session; none without minutes.
std::optional<Quote> quoteOf(const SessionBars &session);

// The newest session and the close before it from the tail of a one-minute history file, read in
// growing blocks of whole records until the block reaches back before the newest day; nothing
// (logged) for a missing, unreadable or empty file.
std::optional<SessionBars> readSessionBars(const QString &path);
