#pragma once

// The thirty candlestick patterns: which of them end at a bar, each hit with its sense.

#include "core/bar.h"

#include <QString>

#include <bitset>
#include <vector>

class Symbol;

struct Pattern {
    QString mShortName; // the code shown on the chart and the key of the window setting
    QString mName;
    int mBullish = 0; // +1 bullish, -1 bearish, 0 neutral; 0 in the definitions
};

inline constexpr size_t PATTERN_COUNT = 30;

// The definitions, in the order they are tested and reported.
const std::vector<Pattern> &PATTERNS();

// Which definitions a chart looks for, one bit per definition in PATTERNS order.
using PatternMask = std::bitset<PATTERN_COUNT>;

// The choice of the window that shows the symbol: all patterns, or those switched on by code; none
// without a window.
PatternMask windowPatternMask(const Symbol &symbol);

// The hits of the patterns that end at bar k of bars (the symbol's chart bars); none before bar 5.
std::vector<Pattern> getPatterns(Symbol &symbol, int k, const std::vector<Bar> &bars);

// The same with the window's choice computed once, as a repaint asks for every visible bar.
std::vector<Pattern> getPatterns(Symbol &symbol, int k, const std::vector<Bar> &bars, const PatternMask &mask);

// Whether bar index rises (falls) against the "Trend" line, or without it against the closes five
// to nine bars back by a margin of the average true range.
bool isUptrend(Symbol &symbol, int index, const std::vector<Bar> &bars);
bool isDowntrend(Symbol &symbol, int index, const std::vector<Bar> &bars);
