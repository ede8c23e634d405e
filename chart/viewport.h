#pragma once

// The viewport rules of a chart window, apart from the widgets that feed them: how a pan, the
// wheel, a fling, a pinch and the divider move the view, how the frame resizes, and where a
// crosshair of another window lands. The window turns pointer, touch and key input into these.

#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

class ChartWindowSetting;
class Symbol;
struct Bar;

// At least this many bars stay right of the first drawn bar when the view moves forward.
inline constexpr int64_t MIN_BARS_RIGHT = 15;
// The wheel stops moving forward once the first drawn bar is this near the end.
inline constexpr int64_t WHEEL_BARS_RIGHT = 30;
// Bars of one fling step, and the release speed (pixels per second) worth one step.
inline constexpr int FLING_BARS = 5;
inline constexpr double FLING_SPEED_UNIT = 200.0;

enum class ViewStep {
    Moved, // the first drawn bar changed
    Older, // the view is at the first loaded bar: older history must be paged in first
    Held,  // the view stays where it is
};

// The height of a window's header.
inline constexpr double HEADER_HEIGHT = 50.0;

// A pan by bars (positive: towards older bars, as the finger moves right).
ViewStep panStep(Symbol &symbol, int64_t bars);

// A wheel turn by bars (positive: towards newer bars).
ViewStep wheelStep(Symbol &symbol, int64_t bars);

// One tick of a fling of step bars (positive: towards older bars); false when the fling must stop.
// Reaching the first bar moves there and stops.
bool flingStep(Symbol &symbol, int step);

// The zoom preset after a pinch whose mean scale was scaleAcc: one preset up for 1 or more, one
// down below 1, within [0, last].
int presetAfterPinch(int preset, double scaleAcc, int last);

// The divider drag: moves the price/indicator divider to y when the drag began within a tenth of
// the body height from it; dividerY follows the pointer. True when the ratio changed.
bool dragDivider(ChartWindowSetting &setting, double &dividerY, double y);

// The body height of a window: the frame without its header.
double bodyHeight(const ChartWindowSetting &setting);

enum class Edge { Left, Top, Right, Bottom };

// The smallest frame a resize leaves, header included.
inline constexpr double MIN_WINDOW_WIDTH = 300.0;
inline constexpr double MIN_WINDOW_HEIGHT = 200.0;
// The farthest a frame's position or size reaches, in logical pixels: a few of the widest screens.
// Past it a stored value is damage, and the frame's rounded mask, built row by row, would take
// memory by the height.
inline constexpr double MAX_WINDOW_EXTENT = 16384.0;

// value as whole pixels within [lowest, highest] (lowest <= highest); no number counts as 0.
int boundedPixels(double value, double lowest, double highest);

// Moves one edge of the frame by delta, keeping the frame at least that size; the left and top
// edges do not move when lockTopLeft. True when the frame changed.
bool resizeEdge(ChartWindowSetting &setting, Edge edge, double delta, bool lockTopLeft);

// The crosshair of a window placed at the bar holding the datetime a (yyyymmddhhmmss): the
// position in the body, below the price area so that only the time line shows; no value when a
// lies outside the drawn bars.
std::optional<QPointF> crosshairFor(const std::vector<Bar> &bars, int64_t drawBarIdx, int tf, double pixPerBar,
                                    double height, int64_t a);

// The start of the bar of tf minutes holding the datetime, seconds cleared.
int64_t barStartTime(int64_t dateTime, int tf);

// A datetime moved by minutes, through the calendar.
int64_t addMinutes(int64_t dateTime, int64_t minutes);

// World symbols' bars are stamped in UTC, this many minutes behind the Vietnamese clock of the
// others: windows on one moment line up after the shift.
inline constexpr int64_t FOREX_SHIFT_MINUTES = 7 * 60;
