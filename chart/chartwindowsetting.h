#pragma once

// What survives a restart of one chart window: the symbol and timeframe, the zoom preset, the
// split between price area and panels, the place of the market-depth table, the geometry, whether
// it is the master window, and the indicator and candlestick-pattern choices.
//
// The settings store keeps one JSON text per window, written by getChartSetting. The text comes
// back from a file the user can edit, so reading it checks every value's type and builds nothing
// from a map that fails the check.

#include "core/indicatorlist.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class ChartWindowSetting {
public:
    // The setting of a window with nothing stored: every field at its default and every pattern
    // code present, switched off.
    ChartWindowSetting();

    // Each field from the map's key of the same name when present, else its default. A present
    // value of the wrong type, a timeframe code that does not exist or a zoom preset out of range
    // gives no setting (logged); a missing or empty "pattern" map is filled as above. A number out
    // of its range keeps the field's default (logged): ratios in [0, 1], positions within
    // MAX_WINDOW_EXTENT, sizes from the smallest resize (on a phone, from the header's height)
    // to MAX_WINDOW_EXTENT. repaired, when given, tells whether a number was replaced so.
    static std::optional<ChartWindowSetting> fromMap(const nlohmann::ordered_json &map, bool *repaired = nullptr);

    // The same from one window's stored JSON text.
    static std::optional<ChartWindowSetting> fromText(const QString &text, bool *repaired = nullptr);

    // A copy for a new window: never the master, whatever the source is.
    static ChartWindowSetting clone(const ChartWindowSetting &source);

    // Whether the pattern with that code is searched (when not all of them are).
    [[nodiscard]] bool patternOn(const QString &code) const;
    void setPattern(const QString &code, bool on);

    QString sym = QStringLiteral("VN30F1M");
    QString tf = QStringLiteral("D1");
    double hBarsRatio = 0.0; // price-area height / body height; 0.1 or less lays out automatically
    int barDrawSzIdx = 1;    // index into appData.mBARDRAWSZ; the preset nearest barWidth
    // Pixels per bar of a desktop's continuous zoom, MIN_BAR_WIDTH to MAX_BAR_WIDTH; 0 uses the
    // preset. Stored under "barWidth" only when set, so older programs read the file as before.
    double barWidth = 0.0;
    // The price scale: "linear", "log" or "percent" (of the first visible close); stored under
    // "priceScale" only when not linear.
    QString priceScale = QStringLiteral("linear");
    // The datetime of the first drawn bar of a chart scrolled back; 0 while it follows the newest
    // bar. Stored under "firstBarTime" only when set; the export command paints from it.
    int64_t firstBarTime = 0;
    bool useAllPatterns = false;
    double tableOffsetX = 0.0;  // left of the market-depth table, a fraction of the window width
    double tableOffsetY = -1.0; // its top, a fraction of the height; outside [0, 1] at the divider
    bool depthShown = true;     // false once the table's close button hid it
    // The window's link group, 1 to 5 (chart/linkgroup.h), 0 for none; whether that group also
    // links timeframes. Stored under "linkGroup" and "linkTimeframe" only in a group.
    int linkGroup = 0;
    bool linkTimeframe = false;
    bool isMaster = false;
    double currentHeight = 300.0; // logical pixels, the 50-pixel header included
    double currentWidth = 500.0;
    double x = 0.0; // relative to the home page
    double y = 0.0;
    // "idc." + indicator name -> enabled (bool); "idc." + name + "." + index -> parameter (text).
    nlohmann::ordered_json idc = nlohmann::ordered_json::object();
    // pattern code -> searched (bool), in the pattern table's order when filled here.
    nlohmann::ordered_json pattern = nlohmann::ordered_json::object();
};

// The indicator choices of an indicator list as they are stored: per indicator in list order its
// enabled flag, then its parameters as text (chart/paramtext.h).
nlohmann::ordered_json getIdcSetting(const IndicatorList &indicators);

// The stored JSON text of a window: its setting's fields in a fixed order, "pattern", and "idc"
// from the indicators the window shows (the setting's own idc is not written). Saving an unchanged
// window gives the same text.
QString getChartSetting(const ChartWindowSetting &setting, const IndicatorList &indicators);

// Gives a new window's indicators the stored choices: for each indicator with an entry its
// enabled flag, then each stored parameter in index order. A parameter text that does not parse
// ends the restore there (logged, with "Invalid double" for a bad real), leaving later parameters
// and indicators at their defaults; false then, and the window skips what follows the restore.
bool applyIdcSetting(const nlohmann::ordered_json &idc, const IndicatorList &indicators);

// Moves name to the newest end of appData.mSymHistory.
void recordSymHistory(const QString &name);
