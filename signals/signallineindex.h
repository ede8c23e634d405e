#pragma once

// Where the line of each trade sits in appData.mGenSigs, so that a result finds the line it
// replaces without reading the whole list. appData's lists are plain members that a fresh start
// (or a test) may replace wholesale: an entry is trusted only while the list still holds its line
// at its place, and a miss reads the list again.

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class SignalLineIndex {
public:
    // The place of the line of the trade of that key and datetime, if the list holds one.
    std::optional<qsizetype> find(const QString &key, int64_t when);

    // Records the line of the trade at its place in the list (whose other lines are already in
    // place).
    void put(const QString &key, int64_t when, qsizetype at, const QString &line);

    // Forgets every place, before the list is made anew.
    void clear();

    // Reads the whole list again.
    void rebuild();

private:
    struct Place {
        qsizetype mAt = 0;
        QString mLine;
    };

    [[nodiscard]] std::optional<qsizetype> trusted(const std::pair<QString, qint64> &trade) const;

    QHash<std::pair<QString, qint64>, Place> mPlaces;
};
