/*
 * Turns an alert firing into the title and body text the user reads. Prices are formatted in the
 * English locale with at most four decimals and no trailing zeros, and each condition maps to its
 * translated message. The body joins the firing price, the bar's day/month hour:minute and the
 * note when there is one.
 */
#include "signals/alerttexts.h"

#include "core/datetime.h"
#include "core/translations.h"

#include <QLocale>

namespace {

// Prices are rounded to this many decimals before zeros are trimmed, so 1269.20004 becomes
// 1,269.2000 and then 1,269.2.
constexpr int MAX_DECIMALS = 4;

// Only the minute is padded to two digits; day, month and hour are not, so a bar at hour 9, minute
// 7 ends in 9:07.
QString barTimeText(int64_t dateTime) {
    return QStringLiteral("%1/%2 %3:%4")
        .arg(dt::day(dateTime))
        .arg(dt::month(dateTime))
        .arg(dt::hour(dateTime))
        .arg(dt::minute(dateTime), 2, 10, QLatin1Char('0'));
}

} // namespace

QString alertPriceText(double price) {
    QString textOf = QLocale(QLocale::English).toString(price, 'f', MAX_DECIMALS);
    // Trimming runs on the fixed text: 12.5000 becomes 12.5, and 12.0000 becomes "12." and then
    // loses its dot below.
    while (textOf.endsWith(u'0')) {
        textOf.chop(1);
    }
    if (textOf.endsWith(u'.')) {
        textOf.chop(1);
    }
    return textOf;
}

QString conditionText(AlertCondition condition) {
    switch (condition) {
    case AlertCondition::Crosses:
        return text(u"msg", u"alert_crosses");
    case AlertCondition::CrossesUp:
        return text(u"msg", u"alert_crosses_up");
    case AlertCondition::CrossesDown:
        return text(u"msg", u"alert_crosses_down");
    case AlertCondition::Above:
        return text(u"msg", u"alert_above");
    case AlertCondition::Below:
        return text(u"msg", u"alert_below");
    }
    // Reached only for a value that is none of the listed cases.
    return {};
}

QString firingTitle(const AlertFiring &firing) {
    return firing.mSymbol + u' ' + conditionText(firing.mCondition) + u' ' + alertPriceText(firing.mLevel);
}

QString firingBody(const AlertFiring &firing) {
    QString body = text(u"msg", u"alert_price") + u' ' + alertPriceText(firing.mPrice) + QStringLiteral(", ") +
                   barTimeText(firing.mBar);
    if (!firing.mNote.isEmpty()) {
        body += u'\n' + firing.mNote;
    }
    return body;
}
