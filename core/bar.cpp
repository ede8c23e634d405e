/*
 * Implements folding a later bar into an aggregated one, the week test, field-by-field comparison
 * and the text forms of bars, all built on doubleToString. Weekly aggregation calls isStartOfWeek
 * for every minute, so a two-entry per-thread cache of day numbers sits in front of the date
 * arithmetic. Comparison and printing share one double formatter, so equal doubles always print
 * alike and different ones print differently.
 */
#include "bar.h"

#include "datetime.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// Equal fields add nothing, so compareWith gives an empty text for identical bars; doubles go
// through doubleToString, so prices differing only in late digits still show a difference.
template <typename T>
void appendDifference(QString &out, const char *prefix, const T &mine, const T &theirs, bool trailingSpace) {
    if (mine == theirs) {
        return;
    }
    out += QLatin1String(prefix);
    if constexpr (std::is_same_v<T, double>) {
        out += doubleToString(mine) + QLatin1String(" vs ") + doubleToString(theirs);
    } else {
        out += QString::number(mine) + QLatin1String(" vs ") + QString::number(theirs);
    }
    if (trailingSpace) {
        out += QLatin1Char(' ');
    }
}

struct DayNumber {
    // A date of -1 matches no yyyymmdd, so an unfilled slot never answers a lookup.
    int64_t date = -1;
    int64_t days = 0;
    int weekday = 0;
};

// The day number and weekday of a date. The weekly aggregation asks for every minute, about two
// dates in turn (the week's first day and today), so the last two answers are kept per thread.
DayNumber dayNumber(int64_t date) {
    thread_local std::array<DayNumber, 2> recent;
    thread_local size_t older = 0;
    for (const DayNumber &known : recent) {
        if (known.date == date) {
            return known;
        }
    }
    DayNumber &slot = recent[older];
    // Flipping older makes the next miss replace the other slot; with two dates alternating, both
    // stay cached.
    older = 1 - older;
    // The divisions split yyyymmdd: 20240315 gives 2024, 3 and 15.
    slot = {date, ddaysOfDate(date), dayofweek(date / 10000, (date / 100) % 100, date % 100)};
    return slot;
}

} // namespace

void Bar::addBar(const Bar &later) {
    // Minutes are compared, so a bar of the same minute, or an earlier one, leaves the aggregate
    // unchanged.
    if (dt::minuteStart(mDateTime) >= dt::minuteStart(later.mDateTime)) {
        return;
    }
    mClose = later.mClose;
    mHigh = std::max(mHigh, later.mHigh);
    mLow = std::min(mLow, later.mLow);
    mVol += later.mVol;
}

bool Bar::isStartOfWeek(int64_t previousDate) const {
    // No previous date (0 or less) means the first bar always opens a week.
    if (previousDate <= 0) {
        return true;
    }
    const DayNumber current = dayNumber(dt::date(mDateTime));
    // A new week starts when more days have passed than the current weekday number: with Monday as
    // 1, a Monday three days after a Friday opens one, and a Tuesday one day after a Monday does
    // not.
    return current.days - dayNumber(previousDate).days > current.weekday;
}

bool Bar::isDoji(double x) const {
    // A body narrower than x within a full range wider than x.
    return std::abs(mOpen - mClose) < x && mHigh - mLow > x;
}

QString Bar::compareWith(const Bar &other) const {
    QString out;
    appendDifference(out, "DT ", mDateTime, other.mDateTime, true);
    appendDifference(out, "O ", mOpen, other.mOpen, true);
    appendDifference(out, "H ", mHigh, other.mHigh, true);
    appendDifference(out, "L ", mLow, other.mLow, true);
    appendDifference(out, "C ", mClose, other.mClose, true);
    appendDifference(out, "V ", mVol, other.mVol, false);
    return out;
}

QString Bar::toString() const {
    return QLatin1Char('{') + QString::number(mDateTime) + QLatin1Char(' ') + doubleToString(mOpen) + QLatin1Char(' ') +
           doubleToString(mHigh) + QLatin1Char(' ') + doubleToString(mLow) + QLatin1Char(' ') + doubleToString(mClose) +
           QLatin1Char('}');
}

QString doubleToString(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    // Plain notation for the range prices live in, exponent notation outside it.
    const double magnitude = std::abs(value);
    // ECMAScript's number-to-text uses these same bounds for switching to exponent form.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    std::array<char, 64> buffer{};
    // With a format but no precision, to_chars writes the shortest text that reads back to the
    // same double.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
    // A whole value such as 3 comes out as "3" and becomes "3.0"; scientific text such as "1e+21"
    // is left as it is.
    if (plain && !text.contains(QLatin1Char('.'))) {
        text += QLatin1String(".0");
    }
    return text;
}
