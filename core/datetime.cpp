#include "datetime.h"

#include "logging.h"

#include <array>
#include <cmath>

int dayofweek(int64_t year, int64_t month, int64_t day) {
    static constexpr std::array<int64_t, 12> OFFSETS{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) {
        spdlog::error("dayofweek: invalid month {}", month);
        return 0;
    }
    const int64_t y = month < 3 ? year - 1 : year;
    const int64_t sum = y + dt::floorDiv(y, 4) - dt::floorDiv(y, 100) + dt::floorDiv(y, 400) +
                        OFFSETS[static_cast<size_t>(month - 1)] + day;
    return static_cast<int>(dt::floorMod(sum, 7));
}

int dayofweek2(int64_t dateTime) {
    const int64_t d = dt::date(dateTime);
    return dayofweek(d / 10000, (d / 100) % 100, d % 100);
}

int64_t ddays(int64_t year, int64_t month, int64_t day) {
    const int64_t a = dt::floorMod(month + 9, 12);
    const int64_t y = year - a / 10;
    return 365 * y + dt::floorDiv(y, 4) - dt::floorDiv(y, 100) + dt::floorDiv(y, 400) + (a * 306 + 5) / 10 + day - 1;
}

int64_t ddaysOfDate(int64_t yyyymmdd) {
    return ddays(yyyymmdd / 10000, (yyyymmdd / 100) % 100, yyyymmdd % 100);
}

std::optional<QDateTime> intToDateTime(std::optional<int64_t> yyyymmdd) {
    if (!yyyymmdd) {
        return std::nullopt;
    }
    const int64_t v = *yyyymmdd;
    const QDate date(static_cast<int>(v / 10000), static_cast<int>((v / 100) % 100), static_cast<int>(v % 100));
    if (!date.isValid()) {
        spdlog::error("intToDateTime: invalid date {}", v);
        return std::nullopt;
    }
    return QDateTime(date, QTime(23, 59, 59), Qt::LocalTime);
}

QString intToDate(int64_t yyyymmdd) {
    return QStringLiteral("%1-%2-%3").arg(yyyymmdd / 10000).arg((yyyymmdd / 100) % 100).arg(yyyymmdd % 100);
}

QString dateToString(double x) {
    if (!std::isfinite(x) || std::abs(x) >= 1e18) {
        spdlog::error("invalide date {}", x);
        return {};
    }
    const auto whole = static_cast<int64_t>(x);
    const QString digits = QString::number(whole);
    if (whole < 10000000 || whole > 99999999) {
        spdlog::error("invalide date {}", digits);
        return {};
    }
    return digits.left(4) + QLatin1Char('-') + digits.mid(4, 2) + QLatin1Char('-') + digits.mid(6, 2);
}
