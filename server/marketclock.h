#pragma once

// The market's clock, in Vietnam time (UTC+7); world symbols run on UTC, seven hours behind it
// (`localTime`). It runs from the real time, or from a fixed start given on the command line (so
// tests see the same sessions at any hour).

#include <QDateTime>
#include <QElapsedTimer>

#include <cstdint>
#include <optional>
#include <vector>

class MarketClock {
public:
    explicit MarketClock(std::optional<int64_t> start = std::nullopt);

    // yyyymmddhhmmss now.
    [[nodiscard]] int64_t now() const;

private:
    QDateTime mStart; // Vietnam wall time at mElapsed's start
    QElapsedTimer mElapsed;
};

int64_t toDateTimeInt(const QDateTime &time);
QDateTime fromDateTimeInt(int64_t dateTime);

// yyyymmdd plus days (negative: earlier).
int64_t addDays(int64_t ymd, int days);

// Whether yyyymmdd and hhmmss name a real day and time, as untrusted input must.
bool isValidDateTime(int64_t ymd, int64_t hhmmss);

// Monday to Friday: both markets are closed on weekends.
bool isWeekday(int64_t ymd);

// hhmm of every one-minute bar of a trading day: around the clock for world symbols; for
// Vietnamese ones 09:00-11:30 and 13:00-14:29 with the closing bar at 14:45.
const std::vector<int> &sessionMinutes(bool isFx);
