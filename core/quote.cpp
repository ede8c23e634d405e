/*
 * Derives a quote from the newest day of one-minute bars. readSessionBars reads the tail of a
 * history file, newestSession splits off the last day and the close before it, SessionBars::add
 * merges live minutes into that state, and quoteOf reduces it to the last price, range and volume.
 * Quote's change and changePercent compare the last price with the previous close when one is
 * known.
 */
#include "quote.h"

#include "core/barfile.h"
#include "core/datetime.h"
#include "core/logging.h"

#include <QFile>

#include <algorithm>

namespace {

// A Vietnamese session is about 300 minutes, a world one up to 1440: the first block mostly
// holds the newest day and the bar before it.
constexpr qint64 FIRST_BLOCK_RECORDS = 512;
// Blocks double from 512 records up to this cap, so a file whose earlier day lies further back
// stops growing its reads at 65536 records.
constexpr qint64 MAX_BLOCK_RECORDS = 65536;

// Keeps the newest day of bars (by minute) and the close before it.
SessionBars newestSession(const std::vector<Bar> &bars) {
    SessionBars session;
    if (bars.empty()) {
        return session;
    }
    const int64_t day = dt::date(bars.back().mDateTime);
    // The first bar of the last bar's day; the bar just before it, if there is one, gives the
    // previous close.
    const auto first =
        std::find_if(bars.begin(), bars.end(), [day](const Bar &bar) { return dt::date(bar.mDateTime) == day; });
    if (first != bars.begin()) {
        session.mPreviousClose = std::prev(first)->mClose;
    }
    session.mMinutes.assign(first, bars.end());
    return session;
}

} // namespace

std::optional<double> Quote::change() const {
    if (!mPreviousClose) {
        return std::nullopt;
    }
    return mLast - *mPreviousClose;
}

std::optional<double> Quote::changePercent() const {
    // A non-positive previous close gives no percentage instead of dividing by zero or a negative
    // base; from 100 to 105 gives 5.
    if (!mPreviousClose || *mPreviousClose <= 0.0) {
        return std::nullopt;
    }
    return (mLast - *mPreviousClose) / *mPreviousClose * 100.0;
}

void SessionBars::add(const std::vector<Bar> &minutes) {
    for (const Bar &bar : minutes) {
        if (!bar.isValid()) {
            continue;
        }
        if (mMinutes.empty()) {
            mMinutes.push_back(bar);
        } else if (bar.mDateTime == mMinutes.back().mDateTime) {
            mMinutes.back() = bar;
        } else if (bar.mDateTime < mMinutes.back().mDateTime) {
            continue;
        } else if (dt::date(bar.mDateTime) != dt::date(mMinutes.back().mDateTime)) {
            mPreviousClose = mMinutes.back().mClose;
            mMinutes.assign(1, bar);
        } else {
            mMinutes.push_back(bar);
        }
    }
}

std::optional<Quote> quoteOf(const SessionBars &session) {
    if (session.mMinutes.empty()) {
        return std::nullopt;
    }
    Quote quote;
    quote.mLast = session.mMinutes.back().mClose;
    quote.mDateTime = session.mMinutes.back().mDateTime;
    quote.mPreviousClose = session.mPreviousClose;
    // High and low start from the first minute, so the range covers only the session's own bars.
    quote.mHigh = session.mMinutes.front().mHigh;
    quote.mLow = session.mMinutes.front().mLow;
    for (const Bar &bar : session.mMinutes) {
        quote.mVolume += bar.mVol;
        quote.mHigh = std::max(quote.mHigh, bar.mHigh);
        quote.mLow = std::min(quote.mLow, bar.mLow);
    }
    return quote;
}

std::optional<SessionBars> readSessionBars(const QString &path) {
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            spdlog::info("quote: no history in {}: {}", path, file.errorString());
            return std::nullopt;
        }
        const qint64 records = file.size() / BAR_RECORD_SIZE; // a torn last record is left out
        // With 3000 records the reads take the last 512, then 1024, then 2048, then all 3000
        // records; each read searches its block again for the newest day.
        for (qint64 block = FIRST_BLOCK_RECORDS;; block *= 2) {
            const qint64 count = std::min({block, records, MAX_BLOCK_RECORDS});
            if (count == 0 || !file.seek((records - count) * BAR_RECORD_SIZE)) {
                spdlog::info("quote: {} holds no bar", path);
                return std::nullopt;
            }
            SessionBars session = newestSession(readBars(file, count * BAR_RECORD_SIZE));
            // A session that begins at the block's first record may reach back further, so it is
            // accepted without a previous close only once the whole file or the cap has been read.
            const bool whole = count == records || count == MAX_BLOCK_RECORDS;
            if (!session.mMinutes.empty() && (session.mPreviousClose || whole)) {
                return session;
            }
            if (whole) {
                spdlog::info("quote: {} holds no valid bar in its last {} records", path, count);
                return std::nullopt;
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("quote: {}: {}", path, error.what());
        return std::nullopt;
    }
}
