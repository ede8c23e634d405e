#pragma once

// The price alerts that fired, newest last, kept in the app folder. The log also says which bar each
// alert last fired on, so a restart never fires a "once" alert twice on one bar.

#include "signals/pricealert.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct AlertFiring {
    int mAlertId = 0;
    QString mSymbol;
    AlertCondition mCondition = AlertCondition::Crosses;
    double mLevel = 0;
    double mPrice = 0;
    // The minute bar it fired on, and its timeframe (the chart a click opens).
    int64_t mBar = 0;
    int mTf = 1;
    QDateTime mTime;
    QString mNote;
};

class AlertLog {
public:
    // Reads the log file; a damaged file is set aside and the log starts empty (true then).
    void load();

    [[nodiscard]] bool wasSetAside() const { return mSetAside; }

    // Appends and writes the file at once: the entry is what keeps the firing from repeating.
    void add(const AlertFiring &firing);

    [[nodiscard]] const std::vector<AlertFiring> &entries() const { return mEntries; }

    [[nodiscard]] std::optional<int64_t> lastFiredBar(int alertId) const;

private:
    void write() const;

    std::vector<AlertFiring> mEntries;
    bool mSetAside = false;
};
