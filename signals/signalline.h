#pragma once

// One signal line read into what identifies its trade: the trade key, the datetime as a number
// (so "20240108-0" and "20240108-000000" are one time) and the result ("N" while open).

#include <QString>

#include <cstdint>
#include <optional>

struct SignalLine {
    QString mKey;
    int64_t mWhen = 0; // yyyymmddhhmmss
    QString mResult;

    [[nodiscard]] bool open() const { return mResult == QLatin1String("N"); }
};

// The line's parts; none for a malformed line ("invalid sig " and "empty trade key" are logged, a
// bad datetime is dropped silently).
std::optional<SignalLine> readSignalLine(const QString &line);
