#pragma once

// Small records that the application state holds and several layers share.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One price adjustment: the ex-date and the reference price the last bar before it should have.
struct AdjInfo {
    int mAdjYmd = 0;
    double mAdjPrice = 0.0;
};

// One trade derived from the signal lines.
struct Trade {
    int64_t datetime = 0;          // yyyymmddhhmmss of the signal
    std::optional<QString> result; // the profit or loss; no value while the trade is open
};

// A signal to mark on a chart, and to scroll to.
struct SigInfo {
    int64_t datetime = 0; // yyyymmddhhmmss
    int kind = 0;         // 2 buy signal, 128 warning, anything else an alert
    QString timeframe;    // timeframe code
    bool ready = false;   // false until the chart has loaded history back to the signal

    bool operator==(const SigInfo &other) const { return datetime == other.datetime && kind == other.kind; }
};

// A bar-width preset of the chart.
struct BarDrawSize {
    double mPixPerBar = 0;  // horizontal pixels per bar
    double mWickOffset = 0; // x offset of the wick and volume line from the bar's left edge
    double mBodyWidth = 0;  // candle body width
};

// Which sections of the symbol browser are collapsed: one flag per section, all collapsed at start
// and kept for the run, so the browser opens as the user left it.
struct SymInfoView {
    static constexpr int SECTIONS = 14;
    std::array<bool, SECTIONS> mCollapsed{true, true, true, true, true, true, true,
                                          true, true, true, true, true, true, true};
};
