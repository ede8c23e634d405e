#pragma once

// A date and time packed as the decimal digits yyyymmddhhmmss in one signed 64-bit integer, and
// the calendar arithmetic the bar series, files and indicators share.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace dt {

// Integer division rounding down with a non-negative remainder, so that date * 1000000 + time
// always gives the datetime back, even for (corrupt) negative values.
constexpr int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

constexpr int64_t date(int64_t v) {
    return floorDiv(v, 1000000);
}

constexpr int64_t time(int64_t v) {
    return floorMod(v, 1000000);
}

constexpr int64_t hhmm(int64_t v) {
    return time(v) / 100;
}

constexpr int64_t hour(int64_t v) {
    return time(v) / 10000;
}

constexpr int64_t minute(int64_t v) {
    return hhmm(v) % 100;
}

constexpr int64_t year(int64_t v) {
    return floorDiv(v, 10000000000);
}

constexpr int64_t month(int64_t v) {
    return floorMod(floorDiv(v, 100000000), 100);
}

constexpr int64_t day(int64_t v) {
    return floorMod(floorDiv(v, 1000000), 100);
}

constexpr int64_t minuteStart(int64_t v) {
    return v - floorMod(v, 100);
}

} // namespace dt

// 0 = Sunday ... 6 = Saturday. Inline: the weekly and daily aggregation ask it for every new day.
constexpr int dayofweek(int64_t year, int64_t month, int64_t day) {
    constexpr int64_t OFFSETS[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) {
        return 0; // no such month in a valid bar; any weekday keeps the callers in bounds
    }
    const int64_t y = month < 3 ? year - 1 : year;
    const int64_t sum = y + dt::floorDiv(y, 4) - dt::floorDiv(y, 100) + dt::floorDiv(y, 400) + OFFSETS[month - 1] + day;
    return static_cast<int>(dt::floorMod(sum, 7));
}

// dayofweek of the date part of a datetime integer.
constexpr int dayofweek2(int64_t dateTime) {
    const int64_t d = dt::date(dateTime);
    return dayofweek(d / 10000, (d / 100) % 100, d % 100);
}

// A day number: two dates differ by exactly the difference of their day numbers.
constexpr int64_t ddays(int64_t year, int64_t month, int64_t day) {
    const int64_t a = dt::floorMod(month + 9, 12);
    const int64_t y = year - a / 10;
    return 365 * y + dt::floorDiv(y, 4) - dt::floorDiv(y, 100) + dt::floorDiv(y, 400) + (a * 306 + 5) / 10 + day - 1;
}

// ddays of a date packed as yyyymmdd.
constexpr int64_t ddaysOfDate(int64_t yyyymmdd) {
    return ddays(yyyymmdd / 10000, (yyyymmdd / 100) % 100, yyyymmdd % 100);
}

// The local date-time of that day at 23:59:59; no value (or no such day) gives no value.
std::optional<QDateTime> intToDateTime(std::optional<int64_t> yyyymmdd);

// "2021-7-5" for 20210705: numbers without leading zeros.
QString intToDate(int64_t yyyymmdd);

// "2021-07-05" for 20210705.0; anything whose integer part is not eight digits logs an error and
// gives the empty text.
QString dateToString(double x);
