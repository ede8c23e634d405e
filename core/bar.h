#pragma once

// One price bar. Bars are plain values: a list holds its own copies, so folding a later bar into
// an aggregated one never changes the source bar.

#include <QString>

#include <cstdint>
#include <limits>

struct Bar {
    int64_t mDateTime = 0; // datetime integer of the bar's first trade
    double mOpen = 0.0;
    double mHigh = 0.0;
    double mLow = std::numeric_limits<double>::max();
    double mClose = 0.0;
    int64_t mVol = 0;

    Bar() = default;

    // date is yyyymmdd, time is hhmmss.
    Bar(int64_t date, int64_t time, double open, double high, double low, double close, int64_t volume)
        : mDateTime(date * 1000000 + time)
        , mOpen(open)
        , mHigh(high)
        , mLow(low)
        , mClose(close)
        , mVol(volume) {}

    [[nodiscard]] Bar clone() const { return *this; }

    bool operator<(const Bar &other) const { return mDateTime < other.mDateTime; }

    // Folds a later bar into this aggregated bar; a bar of the same or an earlier minute is ignored.
    void addBar(const Bar &later);

    // The filter every bar from a file or a server passes before it is used. Any comparison with a
    // NaN price fails. Written without short-circuits: decoding a history file calls it per record.
    [[nodiscard]] bool isValid() const {
        return (mVol > 0) & (mHigh < 5.0 * mLow) & (mDateTime > 20060101101010) & (mDateTime < 30060101101010) &
               (mLow > 0) & (mLow <= mOpen) & (mLow <= mHigh) & (mLow <= mClose) & (mHigh < 1e7);
    }

    // Whether this bar opens a new (Sunday-based) week after the previous date yyyymmdd.
    [[nodiscard]] bool isStartOfWeek(int64_t previousDate) const;

    [[nodiscard]] bool isDoji(double x) const;

    // The fields that differ, for logging two copies of one bar; empty when they are equal.
    [[nodiscard]] QString compareWith(const Bar &other) const;

    // "{datetime open high low close}", prices in their shortest round-trip form.
    [[nodiscard]] QString toString() const;
};

// The shortest decimal text that reads back to the same double, always with a decimal point.
QString doubleToString(double value);
