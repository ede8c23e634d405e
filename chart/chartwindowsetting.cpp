/*
 * Turns one chart window's setting into JSON text and back. fromMap starts from a default
 * ChartWindowSetting and passes each key through a FieldReader, which checks the value's type and
 * range. A wrong type or an out-of-range integer voids the whole map, while an out-of-range real
 * or a damaged added key only keeps that field's default and marks the result repaired.
 * getChartSetting writes the fields in a fixed order and leaves optional keys out while they hold
 * their defaults. getIdcSetting and applyIdcSetting carry indicator choices as "idc." keys, and
 * applying them stops at the first bad entry.
 */
#include "chartwindowsetting.h"

#include "analysis/indicator.h"
#include "analysis/patterns.h"
#include "chart/linkgroup.h"
#include "chart/paramtext.h"
#include "chart/viewport.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/timeframe.h"
#include "platform/formfactor.h"

#include <cmath>
#include <string>

using json = nlohmann::ordered_json;

namespace {

// The JSON kinds a stored key may be required to have; kindName and hasKind must each cover every
// enumerator.
enum class Kind { Text, Real, Integer, Flag, Map };

const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::Text:
        return "a string";
    case Kind::Real:
        return "a real number";
    case Kind::Integer:
        return "an integer";
    case Kind::Flag:
        return "a bool";
    case Kind::Map:
        return "a map";
    }
    return "";
}

// Real accepts only a float, so a value the parser reads as an integer (written without a decimal
// point) fails a real field and voids the map.
bool hasKind(const json &value, Kind kind) {
    switch (kind) {
    case Kind::Text:
        return value.is_string();
    case Kind::Real:
        return value.is_number_float();
    case Kind::Integer:
        return value.is_number_integer();
    case Kind::Flag:
        return value.is_boolean();
    case Kind::Map:
        return value.is_object();
    }
    return false;
}

// Used wherever a stored key is logged, since keys come from a file the user can edit.
QString keyText(const std::string &key) {
    return printableHead(QString::fromStdString(key));
}

struct Range {
    double lowest;
    double highest;
};

// Bounds for fractions of the window, used by hBarsRatio and both table offsets.
constexpr Range RATIO{0.0, 1.0};
constexpr Range POSITION{-MAX_WINDOW_EXTENT, MAX_WINDOW_EXTENT};
// A phone tiles a small screen into frames narrower or lower than a desktop's smallest resize, but
// none holds less than its header.
constexpr double MIN_TILE_SIDE = HEADER_HEIGHT;

// Gives the allowed range of a window side: on a phone the lower bound drops to the header height,
// and everywhere else it is the desktop minimum passed in.
Range sizeRange(double desktopMinimum) {
    return {isMobile() ? MIN_TILE_SIDE : desktopMinimum, MAX_WINDOW_EXTENT};
}

// Reads the fields of one stored map; the first value of the wrong type marks the whole map bad.
class FieldReader {
public:
    // Holds a reference to the map, so the map must outlive the reader; fromMap keeps both as
    // locals.
    explicit FieldReader(const json &map)
        : mMap(map) {}

    // False once any key had the wrong type or failed a hard range check; the caller then discards
    // the whole setting.
    [[nodiscard]] bool ok() const { return mOk; }

    // True when at least one field fell back to its default without voiding the map.
    [[nodiscard]] bool repaired() const { return mRepaired; }

    void text(const char *key, QString &field) {
        if (const json *value = take(key, Kind::Text)) {
            field = QString::fromStdString(value->get<std::string>());
        }
    }

    // A number outside its range is damage: the field keeps its default (always allowed, even where
    // it lies outside, as tableOffsetY's -1 does) and the rest of the window is read.
    void real(const char *key, double &field, Range range) {
        // A missing key leaves the field untouched, and a wrong kind has already cleared mOk
        // inside take.
        if (const json *value = take(key, Kind::Real)) {
            const double number = value->get<double>();
            if (number == field || (number >= range.lowest && number <= range.highest)) {
                field = number;
            } else {
                spdlog::error("chart setting: \"{}\" {} is out of range; its default {} is used", key, number, field);
                mRepaired = true;
            }
        }
    }

    // Unlike real, an out-of-range integer voids the whole map. The value is read as int64_t first
    // so that a stored number too large for int is still compared rather than truncated.
    void integer(const char *key, int &field, int lowest, int highest) {
        if (const json *value = take(key, Kind::Integer)) {
            const auto number = value->get<int64_t>();
            if (number < lowest || number > highest) {
                fail(key, "out of range");
                return;
            }
            field = static_cast<int>(number);
        }
    }

    // The same hard check as integer, for 64-bit fields such as a datetime; 0 to LATEST_DATETIME
    // is the range fromMap passes.
    void wholeNumber(const char *key, int64_t &field, int64_t lowest, int64_t highest) {
        if (const json *value = take(key, Kind::Integer)) {
            const auto number = value->get<int64_t>();
            if (number < lowest || number > highest) {
                fail(key, "out of range");
                return;
            }
            field = number;
        }
    }

    void flag(const char *key, bool &field) {
        if (const json *value = take(key, Kind::Flag)) {
            field = value->get<bool>();
        }
    }

    // A flag newer programs added: of another kind it is damage to that flag alone, which keeps
    // its default, rather than to the window.
    void addedFlag(const char *key, bool &field) {
        // Reads the map directly rather than through take, so a wrong kind never clears mOk.
        const auto found = mMap.find(key);
        if (found == mMap.end()) {
            return;
        }
        if (!found->is_boolean()) {
            spdlog::error("chart setting: \"{}\" is not a bool; its default is used", key);
            mRepaired = true;
            return;
        }
        field = found->get<bool>();
    }

    // An integer newer programs added: damage to it costs that field alone, as for addedFlag.
    void addedInteger(const char *key, int &field, int lowest, int highest) {
        const auto found = mMap.find(key);
        if (found == mMap.end()) {
            return;
        }
        // The short-circuit on is_number_integer keeps get<int64_t> from running on a value of
        // another kind.
        if (!found->is_number_integer() || found->get<int64_t>() < lowest || found->get<int64_t>() > highest) {
            spdlog::error("chart setting: \"{}\" is not an integer from {} to {}; its default is used", key, lowest,
                          highest);
            mRepaired = true;
            return;
        }
        field = static_cast<int>(found->get<int64_t>());
    }

    // A map whose every entry passes entryOk.
    template <typename EntryOk>
    void map(const char *key, json &field, const char *entryKind, EntryOk entryOk) {
        // A missing map keeps the field's default; for "pattern" that is every code switched off.
        const json *value = take(key, Kind::Map);
        if (value == nullptr) {
            return;
        }
        // Every entry is checked before anything is assigned, so a map with one bad entry leaves
        // the field at its default.
        for (const auto &[name, item] : value->items()) {
            if (!entryOk(item)) {
                spdlog::error("chart setting: {} entry \"{}\" is not {}", key, keyText(name), entryKind);
                mOk = false;
                return;
            }
        }
        // A map with no entries also passes and replaces the field; fromMap refills an empty
        // pattern map afterwards.
        field = *value;
    }

    // Public so that fromMap can void the map for checks that span fields, such as tf and
    // priceScale.
    void fail(const char *key, const char *why) {
        spdlog::error("chart setting: \"{}\" is {}", key, why);
        mOk = false;
    }

private:
    // Returns the value only when it is present and of the wanted kind. A missing key returns null
    // without any error, and a wrong kind returns null and clears mOk.
    const json *take(const char *key, Kind kind) {
        const auto found = mMap.find(key);
        if (found == mMap.end()) {
            return nullptr;
        }
        if (!hasKind(*found, kind)) {
            spdlog::error("chart setting: \"{}\" is not {}", key, kindName(kind));
            mOk = false;
            return nullptr;
        }
        return &*found;
    }

    const json &mMap;
    // Starts true and only ever goes false, so a later good key cannot undo an earlier failure.
    bool mOk = true;
    bool mRepaired = false;
};

// No stored datetime (yyyymmddhhmmss) lies beyond the year 9999.
constexpr int64_t LATEST_DATETIME = 99991231235959;

// The only price scales fromMap accepts; any other text voids the map.
bool isPriceScale(const QString &mode) {
    return mode == QLatin1String("linear") || mode == QLatin1String("log") || mode == QLatin1String("percent");
}

// Gives one false entry per pattern code, in the order PATTERNS() returns them, which is the order
// they are written back.
json allPatternsOff() {
    json codes = json::object();
    for (const Pattern &definition : PATTERNS()) {
        codes[definition.mShortName.toStdString()] = false;
    }
    return codes;
}

// A field that is not a finite number would be written as null and fail the next read.
double writable(double value, double fallback, const char *key) {
    // NaN or infinity would be dumped as null, which the Real check rejects on the next read, so
    // the default is saved in its place.
    if (std::isfinite(value)) {
        return value;
    }
    spdlog::error("chart setting: \"{}\" is not finite; its default is saved", key);
    return fallback;
}

// Sets one parameter from its stored text; false when the text does not parse.
bool applyParam(Indicator &indicator, int index, const std::string &key, const json &stored) {
    // Stored parameters are always text, as getIdcSetting writes them; anything else stops the
    // restore.
    if (!stored.is_string()) {
        spdlog::error("indicator setting \"{}\" is not a text; the restore stops here", keyText(key));
        return false;
    }
    const QString text = QString::fromStdString(stored.get<std::string>());
    const ParamTextResult parsed = parseParamText(text);
    if (const auto *error = std::get_if<ParamTextError>(&parsed)) {
        spdlog::error("indicator setting \"{}\": {} \"{}\"; the restore stops here", keyText(key), error->message,
                      printableHead(text));
        return false;
    }
    // The parse result is known here to hold an IndicatorValue, because the error case returned
    // above.
    indicator.setParam(index, std::get<IndicatorValue>(parsed));
    return true;
}

// Restores one indicator's stored choices; false when the restore must stop.
bool applyIndicator(Indicator &indicator, const json &idc) {
    // Example: an indicator named RSI is stored as "idc.RSI", and its parameter 0 as "idc.RSI.0".
    const std::string key = "idc." + indicator.mName.toStdString();
    const auto enabled = idc.find(key);
    // An indicator with no stored entry keeps its defaults and lets the restore go on.
    if (enabled == idc.end()) {
        return true;
    }
    if (!enabled->is_boolean()) {
        spdlog::error("indicator setting \"{}\" is not a bool; the restore stops here", keyText(key));
        return false;
    }
    // The enabled flag is applied before the parameters, so an indicator stays enabled or disabled
    // even when a later parameter fails.
    indicator.enable(enabled->get<bool>());
    // Parameters are applied by index up to getParamCount. Missing indices are skipped, and stored
    // indices at or beyond the count are never looked at.
    for (int i = 0; i < indicator.getParamCount(); ++i) {
        const std::string paramKey = key + "." + std::to_string(i);
        const auto stored = idc.find(paramKey);
        if (stored != idc.end() && !applyParam(indicator, i, paramKey, *stored)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Fills pattern with every code off, so a window with nothing stored still has an entry for each
// pattern.
ChartWindowSetting::ChartWindowSetting()
    : pattern(allPatternsOff()) {}

std::optional<ChartWindowSetting> ChartWindowSetting::fromMap(const json &map, bool *repaired) {
    if (!map.is_object()) {
        spdlog::error("chart setting: the stored setting is not a map");
        return std::nullopt;
    }
    // Fields whose keys are absent keep the defaults this object starts with.
    ChartWindowSetting setting;
    FieldReader read(map);
    read.text("sym", setting.sym);
    read.text("tf", setting.tf);
    read.real("hBarsRatio", setting.hBarsRatio, RATIO);
    read.integer("barDrawSzIdx", setting.barDrawSzIdx, 0, static_cast<int>(appData.mBARDRAWSZ.size()) - 1);
    read.flag("useAllPatterns", setting.useAllPatterns);
    read.real("tableOffsetX", setting.tableOffsetX, RATIO);
    read.real("tableOffsetY", setting.tableOffsetY, RATIO);
    read.addedFlag("depthShown", setting.depthShown);
    read.addedInteger("linkGroup", setting.linkGroup, 0, LINK_GROUPS);
    read.addedFlag("linkTimeframe", setting.linkTimeframe);
    read.flag("isMaster", setting.isMaster);
    read.real("currentHeight", setting.currentHeight, sizeRange(MIN_WINDOW_HEIGHT));
    read.real("currentWidth", setting.currentWidth, sizeRange(MIN_WINDOW_WIDTH));
    read.real("x", setting.x, POSITION);
    read.real("y", setting.y, POSITION);
    read.map("idc", setting.idc, "a bool or a string",
             [](const json &entry) { return entry.is_boolean() || entry.is_string(); });
    read.map("pattern", setting.pattern, "a bool", [](const json &entry) { return entry.is_boolean(); });
    read.real("barWidth", setting.barWidth, Range{MIN_BAR_WIDTH, MAX_BAR_WIDTH});
    read.text("priceScale", setting.priceScale);
    read.wholeNumber("firstBarTime", setting.firstBarTime, 0, LATEST_DATETIME);
    // Checked only while the map is still good, so only the first failure is logged.
    if (read.ok() && !getTF(setting.tf)) {
        read.fail("tf", "no timeframe code");
    }
    if (read.ok() && !isPriceScale(setting.priceScale)) {
        read.fail("priceScale", "no price scale");
    }
    // repaired is left untouched when no setting is returned.
    if (!read.ok()) {
        return std::nullopt;
    }
    if (repaired != nullptr) {
        *repaired = read.repaired();
    }
    // An empty stored "pattern" map replaces the constructor's full map, so it is refilled here
    // with every code off.
    if (setting.pattern.empty()) {
        setting.pattern = allPatternsOff();
    }
    return setting;
}

std::optional<ChartWindowSetting> ChartWindowSetting::fromText(const QString &text, bool *repaired) {
    // Parsing with exceptions off turns malformed text into a discarded value instead of throwing.
    const json map = json::parse(text.toStdString(), nullptr, false);
    if (map.is_discarded()) {
        spdlog::error("chart setting: the stored text is not JSON");
        return std::nullopt;
    }
    return fromMap(map, repaired);
}

ChartWindowSetting ChartWindowSetting::clone(const ChartWindowSetting &source) {
    ChartWindowSetting copy = source;
    // Only one window may be the master, so a copy never inherits the flag.
    copy.isMaster = false;
    return copy;
}

bool ChartWindowSetting::patternOn(const QString &code) const {
    const auto found = pattern.find(code.toStdString());
    // A missing code, or an entry that is not a bool, counts as off.
    return found != pattern.end() && found->is_boolean() && found->get<bool>();
}

void ChartWindowSetting::setPattern(const QString &code, bool on) {
    // Adds the code when absent; operator[] on the ordered JSON appends it at the end.
    pattern[code.toStdString()] = on;
}

// Read from the live indicators, not from a stored setting, so the saved choices match what the
// window shows.
json getIdcSetting(const IndicatorList &indicators) {
    json idc = json::object();
    for (const auto &entry : indicators) {
        // Entries that are not an Indicator are skipped and leave no keys.
        const auto *indicator = dynamic_cast<const Indicator *>(entry.get());
        if (indicator == nullptr) {
            continue;
        }
        const std::string key = "idc." + indicator->mName.toStdString();
        idc[key] = indicator->mEnabled;
        for (int i = 0; i < indicator->getParamCount(); ++i) {
            // Parameters without a value are left out, and applyIndicator then keeps their
            // defaults on restore.
            if (const std::optional<IndicatorValue> value = indicator->getParam(i)) {
                idc[key + "." + std::to_string(i)] = paramText(*value).toStdString();
            }
        }
    }
    return idc;
}

QString getChartSetting(const ChartWindowSetting &setting, const IndicatorList &indicators) {
    // A default-built setting supplies the fallbacks that writable saves in place of non-finite
    // numbers.
    const ChartWindowSetting defaults;
    json map = json::object();
    map["sym"] = setting.sym.toStdString();
    map["tf"] = setting.tf.toStdString();
    map["hBarsRatio"] = writable(setting.hBarsRatio, defaults.hBarsRatio, "hBarsRatio");
    map["barDrawSzIdx"] = setting.barDrawSzIdx;
    map["useAllPatterns"] = setting.useAllPatterns;
    map["tableOffsetX"] = writable(setting.tableOffsetX, defaults.tableOffsetX, "tableOffsetX");
    map["tableOffsetY"] = writable(setting.tableOffsetY, defaults.tableOffsetY, "tableOffsetY");
    map["isMaster"] = setting.isMaster;
    map["currentHeight"] = writable(setting.currentHeight, defaults.currentHeight, "currentHeight");
    map["currentWidth"] = writable(setting.currentWidth, defaults.currentWidth, "currentWidth");
    map["x"] = writable(setting.x, defaults.x, "x");
    map["y"] = writable(setting.y, defaults.y, "y");
    map["pattern"] = setting.pattern;
    map["idc"] = getIdcSetting(indicators);
    // A barWidth of 0 means the preset is used, so the key is left out; a non-finite width falls
    // back to the preset's pixels per bar.
    if (setting.barWidth > 0.0) {
        map["barWidth"] = writable(setting.barWidth, zoomPreset(setting.barDrawSzIdx).mPixPerBar, "barWidth");
    }
    // Compared with the default "linear", so a linear scale is never written.
    if (setting.priceScale != defaults.priceScale) {
        map["priceScale"] = setting.priceScale.toStdString();
    }
    if (setting.firstBarTime > 0) {
        map["firstBarTime"] = setting.firstBarTime;
    }
    // Added after the keys older programs write, which they read by name and ignore the rest.
    map["depthShown"] = setting.depthShown;
    // Outside a group both link keys are left out, and on reading they keep their defaults of 0
    // and false.
    if (setting.linkGroup > 0) {
        map["linkGroup"] = setting.linkGroup;
        map["linkTimeframe"] = setting.linkTimeframe;
    }
    // The texts come from QString and checked JSON, so they are valid UTF-8; replacing instead of
    // throwing keeps a stray byte from costing the whole window.
    return QString::fromStdString(map.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool applyIdcSetting(const json &idc, const IndicatorList &indicators) {
    // Anything other than an object is rejected before any indicator is touched.
    if (!idc.is_object()) {
        spdlog::error("indicator setting: the choices are not a map");
        return false;
    }
    // Indicators are visited in list order, so everything before the first failing one is already
    // applied when false is returned.
    for (const auto &entry : indicators) {
        auto *indicator = dynamic_cast<Indicator *>(entry.get());
        if (indicator != nullptr && !applyIndicator(*indicator, idc)) {
            return false;
        }
    }
    return true;
}

void recordSymHistory(const QString &name) {
    // Removing every copy before appending keeps each name once. Example: [A, B, C] with B
    // recorded becomes [A, C, B].
    appData.mSymHistory.removeAll(name);
    appData.mSymHistory.append(name);
}
