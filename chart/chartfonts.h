#pragma once

// The fonts the chart paints with, compiled into the program from Debian's font packages, so that
// a chart looks and measures the same on every machine.

#include <QString>

#include <optional>

struct ChartFonts {
    QString text;  // every text of the chart ("DejaVu Sans")
    QString icons; // the icon glyphs ("Material Icons")
};

// The icon font's offline symbol (cloud_off), drawn while the live connection is down.
inline constexpr char32_t OFFLINE_GLYPH = 0xE2C1;

// Registers both fonts with the application's font database on the first call (a GUI application
// must exist) and returns their families; no value, with a log line, when a font cannot be loaded.
std::optional<ChartFonts> loadChartFonts();
