#pragma once

// Fixed bars and charts for the painting tests and the benchmark: the same numbers on every run,
// from a small generator of its own (no library distribution whose output could change).

#include "analysis/indicator.h"
#include "chart/chartwindowsetting.h"
#include "chart/offscreenchart.h"
#include "core/aggregation.h"
#include "core/bar.h"
#include "core/symbol.h"

#include <QDate>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace scenes {

// A linear congruential generator: uniform values in [0, 1).
class Noise {
public:
    explicit Noise(uint32_t seed)
        : mState(seed) {}

    double next() {
        mState = mState * 1664525U + 1013904223U;
        return static_cast<double>(mState >> 8) / static_cast<double>(1U << 24);
    }

private:
    uint32_t mState;
};

// A price path: a random walk over a slow wave, each bar with wicks around its body.
inline std::vector<Bar> pricePath(const std::vector<int64_t> &dateTimes, double start, double scale, uint32_t seed) {
    Noise noise(seed);
    std::vector<Bar> bars;
    double close = start;
    for (size_t i = 0; i < dateTimes.size(); ++i) {
        const double open = close;
        const double drift = std::sin(static_cast<double>(i) / 40.0) * 0.15 * scale;
        close = std::max(start * 0.2, open + drift + (noise.next() - 0.5) * scale);
        const double high = std::max(open, close) + noise.next() * scale * 0.6;
        const double low = std::min(open, close) - noise.next() * scale * 0.6;
        const auto volume = static_cast<int64_t>(1000 + noise.next() * 9000);
        bars.emplace_back(dateTimes[i] / 1000000, dateTimes[i] % 1000000, open, high, low, close, volume);
    }
    return bars;
}

// Weekdays from Monday 2021-08-02 on, as yyyymmdd.
inline std::vector<int64_t> weekdays(size_t count) {
    std::vector<int64_t> days;
    for (int64_t jd = 0; days.size() < count; ++jd) {
        const QDate date = QDate(2021, 8, 2).addDays(jd);
        if (date.dayOfWeek() <= 5) {
            days.push_back(date.year() * 10000LL + date.month() * 100LL + date.day());
        }
    }
    return days;
}

// One-minute datetimes in the Vietnamese sessions (09:00-11:29 and 13:00-14:29) from 2021-08-02.
inline std::vector<int64_t> sessionMinutes(size_t count) {
    std::vector<int64_t> minutes;
    for (const int64_t day : weekdays(count / 240 + 2)) {
        for (int m = 9 * 60; m < 15 * 60 && minutes.size() < count; ++m) {
            if ((m >= 11 * 60 + 30 && m < 13 * 60) || m >= 14 * 60 + 30) {
                continue;
            }
            minutes.push_back(day * 1000000 + (m / 60) * 10000 + (m % 60) * 100);
        }
    }
    return minutes;
}

// Daily datetimes (09:00 of each weekday) from 2021-08-02.
inline std::vector<int64_t> dailyOpens(size_t count) {
    std::vector<int64_t> opens;
    for (const int64_t day : weekdays(count)) {
        opens.push_back(day * 1000000 + 90000);
    }
    return opens;
}

// One-minute bars folded into bars of tf minutes, as a chart of that timeframe shows them.
inline std::vector<Bar> fold(const std::vector<Bar> &minutes, int tf) {
    std::vector<Bar> bars;
    for (const Bar &bar : minutes) {
        addBar2TnBarList(bar, tf, bars, false);
    }
    return bars;
}

inline Indicator &indicator(Symbol &symbol, const char *name) {
    return *dynamic_cast<Indicator *>(symbol.getIndicator(QString::fromLatin1(name)));
}

// Switches the named indicators on and every other one off.
inline void enableOnly(Symbol &symbol, std::initializer_list<const char *> names) {
    for (Indicator *each : indicatorsOf(symbol.mIndicators)) {
        each->mEnabled = false;
    }
    for (const char *name : names) {
        indicator(symbol, name).enable(true);
    }
}

// A chart of symbol `name` in timeframe tf at zoom preset zoom, with bars of that timeframe.
inline std::unique_ptr<OffscreenChart> chart(const QString &tf, int zoom, std::vector<Bar> bars,
                                             const QString &name = QStringLiteral("VNM")) {
    ChartWindowSetting setting;
    setting.sym = name;
    setting.tf = tf;
    setting.barDrawSzIdx = zoom;
    auto offscreen = std::make_unique<OffscreenChart>(setting);
    offscreen->setBars(std::move(bars));
    return offscreen;
}

} // namespace scenes
