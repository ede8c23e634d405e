#pragma once

// One price alert as the user set it: a symbol, a condition against a level (a fixed price, or the
// price of a drawn line at each bar's time), how often it fires and until when.

#include <QDateTime>
#include <QString>

#include <optional>

enum class AlertCondition { Crosses, CrossesUp, CrossesDown, Above, Below };

enum class AlertMode { Once, Every };

struct PriceAlert {
    int mId = 0;
    QString mSymbol;
    AlertCondition mCondition = AlertCondition::Crosses;
    // The level, unless mDrawing names a line whose price at a bar's time is the level.
    double mPrice = 0;
    QString mDrawing;
    AlertMode mMode = AlertMode::Once;
    // Minutes of the timeframe it was set on: "every" waits one such bar between two firings.
    int mTf = 1;
    bool mEnabled = true;
    QDateTime mCreated;
    // Not valid: it never expires.
    QDateTime mExpires;
    QString mNote;

    [[nodiscard]] bool isLineAlert() const { return !mDrawing.isEmpty(); }

    [[nodiscard]] bool expiredAt(const QDateTime &now) const { return mExpires.isValid() && now >= mExpires; }
};

// The names the alert file and the pages use: "crosses", "crosses_up", "crosses_down", "above",
// "below".
QString conditionName(AlertCondition condition);
std::optional<AlertCondition> conditionFromName(const QString &name);

// "once" or "every".
QString modeName(AlertMode mode);
std::optional<AlertMode> modeFromName(const QString &name);

// The code of a timeframe's minutes ("m5"), "m1" for minutes that are no timeframe.
QString timeframeCode(int minutes);
