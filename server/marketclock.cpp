/*
 * Keeps a running clock as a packed yyyymmddhhmmss integer: a start wall time plus the monotonic
 * time elapsed since construction, so a fixed start still advances in real time. It converts
 * between that integer and a QDateTime marked UTC, so no zone rule shifts the wall time. It also
 * provides day arithmetic, input validation, a weekday test and the one-minute session tables,
 * which are built once on first use and then shared.
 */
#include "marketclock.h"

#include "core/datetime.h"

namespace {

// Added to the current UTC time, so mStart holds the Vietnam wall time with a UTC label.
constexpr int VIETNAM_OFFSET_SEC = 7 * 3600;

std::vector<int> buildSession(bool isFx) {
    std::vector<int> minutes;
    const auto addRange = [&minutes](int fromHhmm, int toHhmm) {
        // Works in minutes of the day so the range steps across hour boundaries; 900 becomes 540
        // and 1130 becomes 690, and 600 converts back to 1000.
        for (int t = fromHhmm / 100 * 60 + fromHhmm % 100; t <= toHhmm / 100 * 60 + toHhmm % 100; ++t) {
            minutes.push_back(t / 60 * 100 + t % 60);
        }
    };
    if (isFx) {
        // World symbols: 1440 entries from 0 to 2359.
        addRange(0, 2359);
    } else {
        addRange(900, 1130);
        // The morning gives 151 entries and the afternoon 90; the lone 1445 makes 242 in all.
        addRange(1300, 1429);
        minutes.push_back(1445);
    }
    return minutes;
}

} // namespace

MarketClock::MarketClock(std::optional<int64_t> start) {
    // A given start is taken as wall time without any offset; only the real clock gets the seven
    // hours added.
    mStart = start ? fromDateTimeInt(*start) : QDateTime::currentDateTimeUtc().addSecs(VIETNAM_OFFSET_SEC);
    mElapsed.start();
}

int64_t MarketClock::now() const {
    return toDateTimeInt(mStart.addMSecs(mElapsed.elapsed()));
}

int64_t toDateTimeInt(const QDateTime &time) {
    const QDate d = time.date();
    const QTime t = time.time();
    const int64_t ymd = int64_t{d.year()} * 10000 + d.month() * 100 + d.day();
    // A day at 09:07:02 packs as yyyymmdd followed by 090702.
    return ymd * 1000000 + int64_t{t.hour()} * 10000 + t.minute() * 100 + t.second();
}

QDateTime fromDateTimeInt(int64_t dateTime) {
    const int64_t ymd = dt::date(dateTime);
    const QDate date(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100));
    const int64_t hms = dt::time(dateTime);
    const QTime time(static_cast<int>(hms / 10000), static_cast<int>(hms / 100 % 100), static_cast<int>(hms % 100));
    return {date, time, Qt::UTC};
}

int64_t addDays(int64_t ymd, int days) {
    // Going through QDate rolls months and years; the time is fixed at midnight and then dropped.
    return dt::date(toDateTimeInt(fromDateTimeInt(ymd * 1000000).addDays(days)));
}

bool isValidDateTime(int64_t ymd, int64_t hhmmss) {
    // The range check runs first, so the narrowing casts below only see bounded values; QDate then
    // rejects days such as the thirtieth of February.
    if (ymd < 19700101 || ymd > 29991231 || hhmmss < 0 || hhmmss > 235959) {
        return false;
    }
    return QDate(static_cast<int>(ymd / 10000), static_cast<int>(ymd / 100 % 100), static_cast<int>(ymd % 100))
               .isValid() &&
           QTime(static_cast<int>(hhmmss / 10000), static_cast<int>(hhmmss / 100 % 100), static_cast<int>(hhmmss % 100))
               .isValid();
}

bool isWeekday(int64_t ymd) {
    const int dow = dayofweek(ymd / 10000, ymd / 100 % 100, ymd % 100);
    return dow >= 1 && dow <= 5;
}

const std::vector<int> &sessionMinutes(bool isFx) {
    // Function-local statics are initialised once, on first call, and the returned reference stays
    // valid for the whole run.
    static const std::vector<int> world = buildSession(true);
    static const std::vector<int> vietnam = buildSession(false);
    return isFx ? world : vietnam;
}
