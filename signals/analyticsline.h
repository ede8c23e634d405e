#pragma once

// One analytics line read into its parts: the market day, the buy and sell lists, the strength
// and the condition flags. The line's other fields are ignored.

#include <QString>
#include <QStringList>

#include <optional>

struct AnalyticsLine {
    std::optional<int> day;          // the first field, when it is an integer
    QString dayText;                 // the first field as it came
    std::optional<QString> buyField; // the last field beginning with "b;", whole
    std::optional<QString> sellField;
    std::optional<double> strength; // the first "ts;" value divided by 1000
    bool ds = false;
    bool mk = false;
    bool mw = false;

    // The names of the lists, without empty entries.
    [[nodiscard]] QStringList buyList() const;
    [[nodiscard]] QStringList sellList() const;
};

AnalyticsLine parseAnalyticsLine(const QString &line);

// yyyymmdd shown as yyyy/mm/dd.
QString analyticsDayText(const QString &dayField);
