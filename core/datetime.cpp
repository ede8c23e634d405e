/*
 * Turns packed yyyymmdd numbers into a local end-of-day QDateTime or into dashed date text,
 * logging and yielding nothing when the digits are no date.
 */
#include "datetime.h"

#include "logging.h"

#include <cmath>

std::optional<QDateTime> intToDateTime(std::optional<int64_t> yyyymmdd) {
    if (!yyyymmdd) {
        return std::nullopt;
    }
    const int64_t v = *yyyymmdd;
    // 20210705 splits into 2021, 7 and 5; a month or day out of range leaves the QDate invalid.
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
    // Keeps the int64_t cast below in range; NaN and infinities have no integer part.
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
