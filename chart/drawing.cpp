/*
 * Converts chart drawings to and from JSON, and maps drawing times onto bar slots. drawingJson
 * writes every field under a fixed key. drawingOfJson reads the fields back in the order id, tool,
 * points, style, extras, refusing the whole drawing and logging the field at the first bad one.
 * Tools and line styles are stored by name, and the name is found from the enum value's index into
 * TOOL_NAMES or STYLE_NAMES, so those arrays must list names in enum order. Datetimes are
 * YYYYMMDDhhmmss integers. slotOfTime and timeOfSlot turn them into bar indices and back, counting
 * whole timeframes before the first bar and after the last, and linePriceAt uses those slots to
 * price a line at a time.
 */
#include "drawing.h"

#include "analysis/chartpalette.h"
#include "core/bar.h"
#include "core/datetime.h"
#include "core/logging.h"

#include <QDate>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char *, 9> TOOL_NAMES{"trend",   "ray", "horizontal", "vertical", "rectangle",
                                                 "channel", "fib", "measure",    "note"};
constexpr std::array<const char *, 3> STYLE_NAMES{"solid", "dashed", "dotted"};
// Stored points lie within these bounds: a datetime of years 1900 to 2999, a finite price.
constexpr int64_t MIN_TIME = 19000101000000;
constexpr int64_t MAX_TIME = 29991231235959;

// Inverse of minuteOf. The minute counts from Julian day 0, so floorDiv by 1440 gives the day, and
// floorMod gives the minute within it, with seconds always 00. Minute 641 of a day gives 10:41,
// written as ...104100.
int64_t dateTimeOfMinute(int64_t minute) {
    const QDate date = QDate::fromJulianDay(dt::floorDiv(minute, 1440));
    const int64_t inDay = dt::floorMod(minute, 1440);
    return (date.year() * 10000LL + date.month() * 100LL + date.day()) * 1000000LL + (inDay / 60) * 10000 +
           (inDay % 60) * 100;
}

// Writes eight lowercase hex digits after "0x", zero-padded: 0xFF2962FF becomes "0xff2962ff".
QString colourText(QRgb colour) {
    return QStringLiteral("0x%1").arg(colour, 8, 16, QLatin1Char('0'));
}

// Accepts only the exact ten-character form that colourText writes; anything else, such as a short
// "0xfff", gives no colour.
std::optional<QRgb> colourOfText(const std::string &text) {
    const QString colour = QString::fromStdString(text);
    if (colour.size() != 10 || !colour.startsWith(QLatin1String("0x"))) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = colour.mid(2).toUInt(&ok, 16);
    return ok ? std::optional<QRgb>(value) : std::nullopt;
}

// Matches exactly and case-sensitively; returns -1 when the name is not listed.
template <typename Names>
int indexOfName(const Names &names, const std::string &name) {
    const auto it = std::find_if(names.begin(), names.end(), [&name](const char *entry) { return name == entry; });
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Logs and returns false, so readers can finish with return fail(...).
bool fail(const char *field) {
    spdlog::error("drawing: \"{}\" is missing or invalid; the drawing is left out", field);
    return false;
}

// The time must be a JSON integer and the price any JSON number. Both must lie within the bounds
// above, so a NaN or infinite price, or a time outside those years, is refused.
std::optional<AnchorPoint> pointOfJson(const json &value) {
    if (!value.is_object() || !value.contains("time") || !value.contains("price") ||
        !value["time"].is_number_integer() || !value["price"].is_number()) {
        return std::nullopt;
    }
    const auto time = value["time"].get<int64_t>();
    const auto price = value["price"].get<double>();
    if (time < MIN_TIME || time > MAX_TIME || !std::isfinite(price)) {
        return std::nullopt;
    }
    return AnchorPoint{time, price};
}

// The tool must already be set, since the array must hold exactly pointCount(tool) entries, for
// example three for a channel. cmp_not_equal compares the unsigned size with the int count without
// sign conversion. One bad entry refuses the whole drawing.
bool readPoints(const json &value, Drawing &drawing) {
    if (!value.contains("points") || !value["points"].is_array() ||
        std::cmp_not_equal(value["points"].size(), pointCount(drawing.tool))) {
        return fail("points");
    }
    for (const json &entry : value["points"]) {
        const std::optional<AnchorPoint> point = pointOfJson(entry);
        if (!point) {
            return fail("points");
        }
        drawing.points.push_back(*point);
    }
    return true;
}

bool readStyle(const json &value, Drawing &drawing) {
    const std::optional<QRgb> colour = value.contains("colour") && value["colour"].is_string()
                                           ? colourOfText(value["colour"].get<std::string>())
                                           : std::nullopt;
    if (!colour) {
        return fail("colour");
    }
    drawing.colour = *colour;
    // The width is range-checked as a 64-bit integer before get<int>, so a huge JSON number can't
    // wrap into range.
    if (!value.contains("width") || !value["width"].is_number_integer() ||
        value["width"].get<int64_t>() < MIN_LINE_WIDTH || value["width"].get<int64_t>() > MAX_LINE_WIDTH) {
        return fail("width");
    }
    drawing.width = value["width"].get<int>();
    // The style name's index in STYLE_NAMES is its LineStyle value.
    const int style = value.contains("style") && value["style"].is_string()
                          ? indexOfName(STYLE_NAMES, value["style"].get<std::string>())
                          : -1;
    if (style < 0) {
        return fail("style");
    }
    drawing.style = static_cast<LineStyle>(style);
    return true;
}

// The key must be present and hold a JSON boolean; a 0 or 1 is refused.
bool readFlag(const json &value, const char *key, bool &flag) {
    if (!value.contains(key) || !value[key].is_boolean()) {
        return fail(key);
    }
    flag = value[key].get<bool>();
    return true;
}

bool readExtras(const json &value, Drawing &drawing) {
    if (!readFlag(value, "extendLeft", drawing.extendLeft) || !readFlag(value, "extendRight", drawing.extendRight) ||
        !readFlag(value, "locked", drawing.locked)) {
        return false;
    }
    // fibLevels must be a non-negative integer no greater than ALL_FIB_LEVELS.
    if (!value.contains("fibLevels") || !value["fibLevels"].is_number_unsigned() ||
        value["fibLevels"].get<uint64_t>() > ALL_FIB_LEVELS) {
        return fail("fibLevels");
    }
    drawing.fibLevels = value["fibLevels"].get<uint32_t>();
    if (!value.contains("text") || !value["text"].is_string()) {
        return fail("text");
    }
    // A long note is cut to MAX_NOTE_LENGTH QString characters rather than refused.
    drawing.text = QString::fromStdString(value["text"].get<std::string>()).left(MAX_NOTE_LENGTH);
    return true;
}

} // namespace

// Gives minutes since Julian day 0 for a YYYYMMDDhhmmss value. Seconds are dropped, so two times
// within the same minute give the same number.
int64_t minuteOf(int64_t dateTime) {
    const QDate date(static_cast<int>(dt::year(dateTime)), static_cast<int>(dt::month(dateTime)),
                     static_cast<int>(dt::day(dateTime)));
    return date.toJulianDay() * 1440 + dt::hour(dateTime) * 60 + dt::minute(dateTime);
}

// Horizontal, vertical and note drawings have one anchor point, a channel three, and every other
// tool two. readPoints holds stored drawings to these counts.
int pointCount(DrawingTool tool) {
    switch (tool) {
    case DrawingTool::Horizontal:
    case DrawingTool::Vertical:
    case DrawingTool::Note:
        return 1;
    case DrawingTool::Channel:
        return 3;
    default:
        return 2;
    }
}

// at throws std::out_of_range for a value past the end of TOOL_NAMES.
QString toolName(DrawingTool tool) {
    return QString::fromLatin1(TOOL_NAMES.at(static_cast<size_t>(tool)));
}

std::optional<DrawingTool> toolOfName(const QString &name) {
    const int index = indexOfName(TOOL_NAMES, name.toStdString());
    return index < 0 ? std::nullopt : std::optional<DrawingTool>(static_cast<DrawingTool>(index));
}

// A note starts in the chart's text colour and every other tool in the crosshair line colour; all
// other fields keep Drawing's defaults.
Drawing newDrawing(DrawingTool tool) {
    const ChartPalette &palette = chartPalette();
    Drawing drawing;
    drawing.tool = tool;
    drawing.colour = tool == DrawingTool::Note ? palette.mText : palette.mCrosshairLine;
    return drawing;
}

// ordered_json keeps insertion order, so keys come out in this order. drawingOfJson reads each key
// back and refuses an id of 0.
json drawingJson(const Drawing &drawing) {
    json points = json::array();
    for (const AnchorPoint &point : drawing.points) {
        points.push_back(json{{"time", point.time}, {"price", point.price}});
    }
    return json{{"id", drawing.id},
                {"tool", TOOL_NAMES.at(static_cast<size_t>(drawing.tool))},
                {"points", points},
                {"colour", colourText(drawing.colour).toStdString()},
                {"width", drawing.width},
                {"style", STYLE_NAMES.at(static_cast<size_t>(drawing.style))},
                {"extendLeft", drawing.extendLeft},
                {"extendRight", drawing.extendRight},
                {"locked", drawing.locked},
                {"fibLevels", drawing.fibLevels},
                {"text", drawing.text.toStdString()}};
}

// The id must be a positive unsigned number. The tool is read before the points because their
// count depends on it. The readers stop at the first failure, which has already logged its field.
std::optional<Drawing> drawingOfJson(const json &value) {
    Drawing drawing;
    if (!value.is_object() || !value.contains("id") || !value["id"].is_number_unsigned() ||
        value["id"].get<uint64_t>() == 0) {
        fail("id");
        return std::nullopt;
    }
    drawing.id = value["id"].get<uint64_t>();
    const std::optional<DrawingTool> tool = value.contains("tool") && value["tool"].is_string()
                                                ? toolOfName(QString::fromStdString(value["tool"].get<std::string>()))
                                                : std::nullopt;
    if (!tool) {
        fail("tool");
        return std::nullopt;
    }
    drawing.tool = *tool;
    if (!readPoints(value, drawing) || !readStyle(value, drawing) || !readExtras(value, drawing)) {
        return std::nullopt;
    }
    return drawing;
}

// Bars must be in ascending time for upper_bound. A time inside the bars maps to the last bar at
// or before it. A timeframe under one minute counts as one, and no bars give slot 0.
int64_t slotOfTime(std::span<const Bar> bars, int64_t time, int tfMinutes) {
    if (bars.empty()) {
        return 0;
    }
    const int64_t tf = std::max(1, tfMinutes);
    if (time < bars.front().mDateTime) {
        // The gap before the first bar is divided by the timeframe, rounding up. With tf 60, a
        // first bar at 10:00 and a time of 07:30, the gap is 150 minutes, (150 + 59) / 60 = 3, so
        // the slot is -3.
        return -dt::floorDiv(minuteOf(bars.front().mDateTime) - minuteOf(time) + tf - 1, tf);
    }
    const auto after =
        std::upper_bound(bars.begin(), bars.end(), time, [](int64_t t, const Bar &bar) { return t < bar.mDateTime; });
    const auto index = static_cast<int64_t>(after - bars.begin()) - 1;
    const auto last = static_cast<int64_t>(bars.size()) - 1;
    if (index < last) {
        return index;
    }
    // At or after the last bar, whole timeframes past it are added, rounding down. With ten bars,
    // the last at 15:00, tf 60 and a time of 17:30, the slot is 9 + 150 / 60 = 11.
    return last + (minuteOf(time) - minuteOf(bars.back().mDateTime)) / tf;
}

// Inverse of slotOfTime: a slot inside the bars gives that bar's time, and other slots are counted
// in timeframes from the first or last bar. With tf 60, slot -3 before a 10:00 first bar gives
// 07:00. Slot 11 after ten bars ending at 15:00 gives 15:00 plus 2 × 60 minutes, which is 17:00.
int64_t timeOfSlot(std::span<const Bar> bars, int64_t slot, int tfMinutes) {
    if (bars.empty()) {
        return 0;
    }
    const auto count = static_cast<int64_t>(bars.size());
    const int64_t tf = std::max(1, tfMinutes);
    if (slot < 0) {
        return dateTimeOfMinute(minuteOf(bars.front().mDateTime) + slot * tf);
    }
    if (slot < count) {
        return bars[static_cast<size_t>(slot)].mDateTime;
    }
    return dateTimeOfMinute(minuteOf(bars.back().mDateTime) + (slot - count + 1) * tf);
}

// A horizontal line has its price at every time. A trend or ray is interpolated in slot space, so
// gaps between bars don't bend it. With points at slots 2 and 6 priced 100 and 120, slot 8 gives t
// = 1.5 and price 130.
std::optional<double> linePriceAt(const Drawing &drawing, std::span<const Bar> bars, int64_t time, int tfMinutes) {
    if (drawing.tool == DrawingTool::Horizontal && !drawing.points.empty()) {
        return drawing.points.front().price;
    }
    if ((drawing.tool != DrawingTool::Trend && drawing.tool != DrawingTool::Ray) || drawing.points.size() != 2) {
        return std::nullopt;
    }
    const auto s0 = static_cast<double>(slotOfTime(bars, drawing.points[0].time, tfMinutes));
    const auto s1 = static_cast<double>(slotOfTime(bars, drawing.points[1].time, tfMinutes));
    const auto s = static_cast<double>(slotOfTime(bars, time, tfMinutes));
    // Both points in one slot leave no slope to interpolate.
    if (s0 == s1) {
        return std::nullopt;
    }
    const double t = (s - s0) / (s1 - s0);
    const bool ray = drawing.tool == DrawingTool::Ray;
    // A ray has nothing before its first point and always goes on past its second. A trend goes
    // past an end only where extendLeft or extendRight is set.
    if ((t < 0.0 && (ray || !drawing.extendLeft)) || (t > 1.0 && !ray && !drawing.extendRight)) {
        return std::nullopt;
    }
    return drawing.points[0].price + (drawing.points[1].price - drawing.points[0].price) * t;
}
