#pragma once

// The level finder of one symbol: a short bar series per timeframe, from one minute to one week,
// each with its own "Trend" (and on the hourly series a 40-bar moving average), from which the
// support and resistance levels of any chart timeframe are read.
//
// The series are filled from the one-minute bars of the symbol's chart window and, when those
// cannot be continued (first use, or the last known minute is gone), from the tails of the
// symbol's history files. They stay short (200 to 300 bars), so a refill costs a few milliseconds.

#include "core/bar.h"
#include "core/symtf.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

class Symbol;

// Records read from the end of a history file when the series are refilled: 2000 minutes and
// 96000 quarters of an hour.
inline constexpr qint64 LEVELS_M1_TAIL_BYTES = 56000;
inline constexpr qint64 LEVELS_M15_TAIL_BYTES = 2688000;

// Bars a series starts from, and the length at which an aggregated series is cut back to it.
inline constexpr size_t LEVELS_KEPT_BARS = 200;
inline constexpr size_t LEVELS_MAX_BARS = 300;

// Below this many bars the chart's own timeframe gives no levels; below LEVELS_KEPT_BARS another
// timeframe ends the search in its direction.
inline constexpr size_t LEVELS_MIN_BARS = 100;

// The results of SymLevels::loadData.
inline constexpr int LEVELS_CANNOT_RUN = -1; // no window shows the symbol, or its bars are not loaded yet
inline constexpr int LEVELS_UNCHANGED = 0;   // no new one-minute bar since the last call
inline constexpr int LEVELS_TOOK_BARS = 1;   // new bars were taken in

class SymLevels {
public:
    explicit SymLevels(QString name);

    SymLevels(const SymLevels &) = delete;
    SymLevels &operator=(const SymLevels &) = delete;

    QString mName;
    // Minutes -> series; all eleven timeframes once created. A map keeps each series in place, so
    // its indicators may point at it.
    std::map<int, SymTF> mSymTFs;

    // Takes in the one-minute bars that arrived since the last call: one of the results above.
    int loadData();

    // The levels of a chart on tf minutes, oldest rule first; cached until new minutes arrive.
    std::vector<double> getLevels(int tf);

    void updateIndicators();
    void resetIndicators();

private:
    void createSeries();
    // The symbol of a chart window on this name, or none.
    [[nodiscard]] Symbol *findSymbol() const;
    // The minutes from the series' last known one on, or none when it is not in the symbol's list.
    [[nodiscard]] std::vector<Bar> newMinutes(const Symbol &symbol, int64_t lastKnown) const;
    bool refillFromFiles(Symbol &symbol);
    void takeMinutes(const std::vector<Bar> &minutes, bool fromFile, bool isFx);
    void takeQuarters(const std::vector<Bar> &quarters, bool isFx);
    void checkAgainstCharts();
    void addOtherTimeframes(int tf, std::vector<double> &levels) const;

    // The last refill found no ".m15" file (its download is held back): the timeframes from 15
    // minutes are refilled once it is there.
    bool mQuartersAwaited = false;
};

// The level finder of the symbol's name, created on first use.
SymLevels &symLevelsOf(const QString &name);
