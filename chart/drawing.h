#pragma once

// A drawing on a chart: a tool and its points, each anchored in (bar time, price) rather than in
// pixels, so that it stays at its times and prices on every timeframe, scale and window of the
// symbol. Its id is stable for the life of the symbol's drawings; an alert on a line reads the
// line's price at a bar time through linePriceAt.

#include <QRgb>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct Bar;

enum class DrawingTool { Trend, Ray, Horizontal, Vertical, Rectangle, Channel, Fibonacci, Measure, Note };

enum class LineStyle { Solid, Dashed, Dotted };

inline constexpr std::array<DrawingTool, 9> ALL_TOOLS{
    DrawingTool::Trend,     DrawingTool::Ray,       DrawingTool::Horizontal,
    DrawingTool::Vertical,  DrawingTool::Rectangle, DrawingTool::Channel,
    DrawingTool::Fibonacci, DrawingTool::Measure,   DrawingTool::Note};

// The Fibonacci ratios a retracement can show, in order; the last two are the extensions.
inline constexpr std::array<double, 9> FIB_RATIOS{0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0, 1.618, 2.618};
// Bit i shows FIB_RATIOS[i]: all but the extensions by default.
inline constexpr uint32_t DEFAULT_FIB_LEVELS = 0x7F;
inline constexpr uint32_t ALL_FIB_LEVELS = 0x1FF;

inline constexpr int MIN_LINE_WIDTH = 1;
inline constexpr int MAX_LINE_WIDTH = 4;
// A note holds no more text than this.
inline constexpr qsizetype MAX_NOTE_LENGTH = 500;

struct AnchorPoint {
    int64_t time = 0; // datetime integer of a bar's first trade, or beyond the bars at the timeframe's pace
    double price = 0.0;

    bool operator==(const AnchorPoint &) const = default;
};

struct Drawing {
    uint64_t id = 0;
    DrawingTool tool = DrawingTool::Trend;
    std::vector<AnchorPoint> points;
    QRgb colour = 0;
    int width = 1;
    LineStyle style = LineStyle::Solid;
    bool extendLeft = false;  // a trend line goes on past its first point
    bool extendRight = false; // and past its second
    bool locked = false;      // cannot be moved
    uint32_t fibLevels = DEFAULT_FIB_LEVELS;
    QString text; // a note's text

    bool operator==(const Drawing &) const = default;
};

// What one paint shows of a chart's drawings: none while they are hidden, the selected one with
// its handles, and the one being placed.
struct DrawingView {
    std::span<const Drawing> drawings;
    uint64_t selected = 0;
    const Drawing *pending = nullptr;
};

// How many points the tool places: one for a horizontal or vertical line and a note, three for a
// channel (its base line and a point of the parallel), two for the others.
int pointCount(DrawingTool tool);

// The tool's stored name ("trend", "fib", ...) and back; no value for a name of no tool.
QString toolName(DrawingTool tool);
std::optional<DrawingTool> toolOfName(const QString &name);

// A new drawing of the tool with the palette's colour for it.
Drawing newDrawing(DrawingTool tool);

// The drawing as stored, and back. Reading checks every field: no value (with a log line naming
// the field) for anything missing, of the wrong kind or out of range, so one bad drawing is never
// applied halfway.
nlohmann::ordered_json drawingJson(const Drawing &drawing);
std::optional<Drawing> drawingOfJson(const nlohmann::ordered_json &value);

// The minutes of a datetime integer since a fixed day, for counting minutes between two times.
int64_t minuteOf(int64_t dateTime);

// Where a time lies among bars of a series, in bar slots: a time inside the bars falls on the bar
// that contains it; before the first or after the last bar slots continue at tfMinutes a slot.
int64_t slotOfTime(std::span<const Bar> bars, int64_t time, int tfMinutes);

// The time of a slot: the bar's own inside the series, else continued at tfMinutes a slot.
int64_t timeOfSlot(std::span<const Bar> bars, int64_t slot, int tfMinutes);

// The price of a trend line, ray or horizontal line at a bar time on a series: a trend line and a
// ray lie straight across the bar slots between their points (a trend line only within its
// extensions, a ray from its first point on); no value for other tools or times the line does
// not reach.
std::optional<double> linePriceAt(const Drawing &drawing, std::span<const Bar> bars, int64_t time, int tfMinutes);
