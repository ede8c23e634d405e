/*
 * Splits an analytics line on '|' into an AnalyticsLine. The first field is the day; later fields
 * are recognized by prefix as the buy list, the sell list or the strength. The bare words ds, mk
 * and mw set flags, and any other field is ignored.
 */
#include "analyticsline.h"

#include <cmath>

namespace {

constexpr double STRENGTH_SCALE = 1000.0;

// Drops the two-character prefix and empty entries, so "b;AAA;;BBB" gives AAA and BBB.
QStringList namesOf(const std::optional<QString> &field) {
    return field ? field->mid(2).split(u';', Qt::SkipEmptyParts) : QStringList();
}

} // namespace

QStringList AnalyticsLine::buyList() const {
    return namesOf(buyField);
}

QStringList AnalyticsLine::sellList() const {
    return namesOf(sellField);
}

AnalyticsLine parseAnalyticsLine(const QString &line) {
    AnalyticsLine parsed;
    const QStringList fields = line.split(u'|');
    parsed.dayText = fields.first();
    bool isDay = false;
    const int day = parsed.dayText.toInt(&isDay);
    if (isDay) {
        parsed.day = day;
    }
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString &field = fields[i];
        // A later b; or s; field overwrites an earlier one, while only the first valid ts; value
        // is kept.
        if (field.startsWith(QLatin1String("b;"))) {
            parsed.buyField = field;
        } else if (field.startsWith(QLatin1String("s;"))) {
            parsed.sellField = field;
        } else if (field.startsWith(QLatin1String("ts;")) && !parsed.strength) {
            bool ok = false;
            const double value = field.mid(3).toDouble(&ok);
            // A non-numeric or infinite value leaves strength unset, so a later ts; field can
            // still give it; ts;1500 gives 1.5.
            if (ok && std::isfinite(value)) {
                parsed.strength = value / STRENGTH_SCALE;
            }
        } else {
            // Flags only turn on across fields, never off.
            parsed.ds = parsed.ds || field == QLatin1String("ds");
            parsed.mk = parsed.mk || field == QLatin1String("mk");
            parsed.mw = parsed.mw || field == QLatin1String("mw");
        }
    }
    return parsed;
}

QString analyticsDayText(const QString &dayField) {
    // Lengths are not checked: 12345678 gives 1234/56/78, and a shorter field gives shorter parts.
    return dayField.left(4) + u'/' + dayField.mid(4, 2) + u'/' + dayField.mid(6);
}
