#include "timegrid.h"

#include "core/datetime.h"

#include <array>

namespace {

constexpr std::array<const char *, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int64_t LUNCH_START = 113000;
constexpr int64_t AFTERNOON_START = 130000;
constexpr int64_t CLOSING_MINUTES = 143000;
constexpr int64_t SESSION_OPEN_HOUR = 9;
constexpr int D1 = 1440;

// Whether bar a opens a later year, month or date than bar a - 1: 4, 3, 2, or 0.
int newPeriod(int64_t now, int64_t before) {
    if (dt::year(now) > dt::year(before)) {
        return 4;
    }
    if (dt::date(now) / 100 > dt::date(before) / 100) {
        return 3;
    }
    return dt::date(now) > dt::date(before) ? 2 : 0;
}

// The grid rule of each intraday timeframe for a bar that starts no new date.
bool ordinaryLine(int64_t dateTime, int tf, bool fx) {
    const int64_t hour = dt::hour(dateTime);
    const int64_t minute = dt::minute(dateTime);
    const int64_t day = dt::day(dateTime);
    const int64_t rounded = tf > 0 ? minute - minute % tf : minute;
    const bool sessionOpen = hour == SESSION_OPEN_HOUR && minute == 0;
    switch (tf) {
    case 1:
        return minute % 15 == 0;
    case 3:
        return rounded % 60 == 0;
    case 5:
        // Every 90 minutes: hh:00 for hours divisible by 3, hh:30 for hours of remainder 1.
        return rounded % 30 == 0 && (10 * hour + (rounded == 30 ? 5 : 0)) % 15 == 0;
    case 10:
    case 15:
        return (!fx && hour == SESSION_OPEN_HOUR && rounded == 0) || (minute == 0 && hour % 3 == 0);
    case 30:
        return (!fx && sessionOpen && day % 2 == 1) || (minute == 0 && hour % 6 == 0);
    case 60:
        return fx ? minute == 0 && hour % 12 == 0 : hour == SESSION_OPEN_HOUR && day % 3 == 1;
    case 120:
        return fx ? minute == 0 && hour == 0 && day % 2 == 1 : hour == SESSION_OPEN_HOUR && day % 3 == 1;
    case 240:
        return fx ? minute == 0 && hour == 0 && day % 4 == 1 : sessionOpen && day % 12 == 1;
    default:
        return false;
    }
}

QString dayMonth(int64_t dateTime) {
    return QStringLiteral("%1/%2").arg(dt::day(dateTime)).arg(dt::month(dateTime));
}

} // namespace

int toDrawTimeGrid(int64_t a, const std::vector<Bar> &bars, int tf, bool fx) {
    if (a <= 0 || a >= static_cast<int64_t>(bars.size())) {
        return 0;
    }
    const int64_t now = bars[static_cast<size_t>(a)].mDateTime;
    const int64_t time = dt::time(now);
    if (!fx && (time >= CLOSING_MINUTES || (time >= LUNCH_START && time < AFTERNOON_START))) {
        return 0;
    }
    const int period = newPeriod(now, bars[static_cast<size_t>(a - 1)].mDateTime);
    if (period > 0) {
        return period;
    }
    return ordinaryLine(now, tf, fx) ? 1 : 0;
}

QString timeLabel(int64_t a, const std::vector<Bar> &bars, int tf, int grid) {
    if (a < 0 || a >= static_cast<int64_t>(bars.size())) {
        return {};
    }
    const int64_t now = bars[static_cast<size_t>(a)].mDateTime;
    if (a > 0) {
        const int64_t before = bars[static_cast<size_t>(a - 1)].mDateTime;
        const bool laterDate = dt::date(now) > dt::date(before);
        // A daily or weekly bar carries the time of its first trade, but it stands for a whole
        // day: it is labelled by its date, as a bar at midnight is.
        const bool midnight = dt::hour(now) == 0 || tf >= D1;
        if (dt::year(now) > dt::year(before)) {
            return QString::number(dt::year(now));
        }
        if (dt::day(now) == 1 && midnight && laterDate) {
            const int64_t month = dt::month(now);
            return month >= 1 && month <= 12 ? QString::fromLatin1(MONTHS[static_cast<size_t>(month - 1)]) : QString();
        }
        if (midnight && dt::date(now) != dt::date(before)) {
            return dayMonth(now);
        }
    }
    QString label = timeOfDayLabel(now);
    if (grid == 2) {
        label += QLatin1Char(' ') + dayMonth(now);
    }
    return label;
}

QString timeOfDayLabel(int64_t dateTime) {
    const int64_t hhmm = dt::hhmm(dateTime);
    if (hhmm >= 100) {
        return QStringLiteral("%1:%2").arg(hhmm / 100).arg(hhmm % 100, 2, 10, QLatin1Char('0'));
    }
    // Minutes past midnight keep two digits: 5 is 0:05, not 0:5.
    return QStringLiteral("0:%1").arg(hhmm, 2, 10, QLatin1Char('0'));
}

QString crosshairDateLabel(int64_t dateTime, int tf) {
    const QString date = QStringLiteral("%1/%2").arg(dayMonth(dateTime)).arg(dt::year(dateTime) % 100);
    return tf >= D1 ? date : timeOfDayLabel(dateTime) + QLatin1Char(' ') + date;
}
