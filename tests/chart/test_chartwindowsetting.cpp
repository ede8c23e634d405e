/*
 * Tests how a chart window's setting is read from stored JSON text or a map, written back as text,
 * and cloned, and how a symbol's indicator choices are saved and restored. Each test builds a
 * ChartWindowSetting or a Symbol with its indicators, passes it through fromText or fromMap and
 * getChartSetting, or through getIdcSetting and applyIdcSetting, then checks the fields, the exact
 * text and what LogCapture caught. The fixture installs the indicator factory before every test
 * and resets the shared symbol services after it. Tests that change the global form factor or
 * appData.mSymHistory put them back themselves, so later tests start from the desktop and the old
 * history.
 */
#include "../logcapture.h"
#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "analysis/indicators/envelopesindicator.h"
#include "analysis/indicators/parabolicsarindicator.h"
#include "analysis/patterns.h"
#include "chart/chartwindowsetting.h"
#include "core/appdata.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "platform/formfactor.h"

#include <gtest/gtest.h>

#include <map>

using json = nlohmann::ordered_json;

namespace {

// Every pattern code in table order, switched off: what a window with nothing stored searches.
const char *const ALL_PATTERNS_OFF =
    R"({"AB":false,"DC":false,"DS":false,"TG":false,"DD":false,"E":false,"ED":false,"ES":false,"TM":false,)"
    R"("W":false,"GD":false,"H":false,"HM":false,"HR":false,"HC":false,"IH":false,"K":false,"LS":false,)"
    R"("M":false,"MD":false,"MS":false,"N":false,"P":false,"SS":false,"ST":false,"3B":false,"3W":false,)"
    R"("3S":false,"T":false,"D":false})";

// A symbol with its sixteen indicators, as a chart window holds it.
class ChartSettingTest : public ::testing::Test {
protected:
    // The factory is installed afresh before each test, ahead of any Symbol a test builds.
    void SetUp() override { installIndicatorFactory(); }

    // Puts the shared symbol services back to a default-constructed value, so whatever a test left
    // there does not reach the next test.
    void TearDown() override { symbolServices() = SymbolServices{}; }

    // Precondition: the name must be one of the symbol's indicators and must be an Indicator,
    // because the cast result is dereferenced without a check.
    static Indicator &indicator(Symbol &symbol, const char *name) {
        return *dynamic_cast<Indicator *>(symbol.getIndicator(QString::fromLatin1(name)));
    }

    // The cast is to a reference, so an indicator that is not a T throws std::bad_cast and fails
    // the test instead of reading the wrong type.
    template <typename T>
    static T &indicatorAs(Symbol &symbol, const char *name) {
        return dynamic_cast<T &>(indicator(symbol, name));
    }

    // Gives the optional that getParam returns for that parameter position, so the tests can
    // compare it to an IndicatorValue of the expected kind.
    static std::optional<IndicatorValue> param(Symbol &symbol, const char *name, int index) {
        return indicator(symbol, name).getParam(index);
    }
};

// An empty object reads successfully. Every field takes its default, and the two maps differ: idc
// stays empty, while pattern is filled with every code switched off.
TEST_F(ChartSettingTest, AnEmptyMapGivesTheDefaults) {
    const std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromMap(json::object());
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->sym, QStringLiteral("VN30F1M"));
    EXPECT_EQ(setting->tf, QStringLiteral("D1"));
    EXPECT_EQ(setting->hBarsRatio, 0.0);
    EXPECT_EQ(setting->barDrawSzIdx, 1);
    EXPECT_FALSE(setting->useAllPatterns);
    EXPECT_EQ(setting->tableOffsetX, 0.0);
    EXPECT_EQ(setting->tableOffsetY, -1.0);
    EXPECT_FALSE(setting->isMaster);
    EXPECT_EQ(setting->currentHeight, 300.0);
    EXPECT_EQ(setting->currentWidth, 500.0);
    EXPECT_EQ(setting->x, 0.0);
    EXPECT_EQ(setting->y, 0.0);
    EXPECT_EQ(setting->idc, json::object());
    // Comparing the dump rather than the values also checks that the codes come out in table
    // order.
    EXPECT_EQ(setting->pattern.dump(), ALL_PATTERNS_OFF);
}

// The unknown key "later" is skipped rather than failing the setting. The idc map keeps each
// stored value as it was, whether it is a bool or a text.
TEST_F(ChartSettingTest, StoredValuesReplaceTheDefaults) {
    const std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromText(QStringLiteral(
        R"({"sym":"FPT","tf":"m15","hBarsRatio":0.6,"barDrawSzIdx":4,"useAllPatterns":true,"tableOffsetX":0.25,)"
        R"("tableOffsetY":0.5,"isMaster":true,"currentHeight":420.5,"currentWidth":640.0,"x":12.0,"y":-3.5,)"
        R"("pattern":{"DS":true,"AB":false},"idc":{"idc.MACD":false,"idc.MACD.2":"7"},"later":1})"));
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->sym, QStringLiteral("FPT"));
    EXPECT_EQ(setting->tf, QStringLiteral("m15"));
    EXPECT_EQ(setting->hBarsRatio, 0.6);
    EXPECT_EQ(setting->barDrawSzIdx, 4);
    EXPECT_TRUE(setting->useAllPatterns);
    EXPECT_EQ(setting->tableOffsetX, 0.25);
    EXPECT_EQ(setting->tableOffsetY, 0.5);
    EXPECT_TRUE(setting->isMaster);
    EXPECT_EQ(setting->currentHeight, 420.5);
    EXPECT_EQ(setting->currentWidth, 640.0);
    EXPECT_EQ(setting->x, 12.0);
    EXPECT_EQ(setting->y, -3.5);
    // A stored pattern map is taken as it is: not refilled, order kept.
    EXPECT_EQ(setting->pattern.dump(), R"({"DS":true,"AB":false})");
    // patternOn reads a code that is missing from a stored map, such as E here, as off.
    EXPECT_TRUE(setting->patternOn(QStringLiteral("DS")));
    EXPECT_FALSE(setting->patternOn(QStringLiteral("E")));
    EXPECT_EQ(setting->idc.dump(), R"({"idc.MACD":false,"idc.MACD.2":"7"})");
}

// Only an empty pattern map is refilled; the test above shows that a partly filled one is kept as
// stored.
TEST_F(ChartSettingTest, AnEmptyPatternMapIsFilledWithEveryCodeOff) {
    const std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromText(QStringLiteral(R"({"pattern":{}})"));
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->pattern.dump(), ALL_PATTERNS_OFF);
    // Its size must equal the PATTERNS() table, so every code gets exactly one entry.
    ASSERT_EQ(setting->pattern.size(), PATTERNS().size());
}

// The desktop's view keys are written only when set, so an older program reads the file as before,
// and read back to the same values.
TEST_F(ChartSettingTest, TheViewKeysAreWrittenOnlyWhenSetAndReadBack) {
    // A default setting has no bar width, price scale or first bar time set, so the first text
    // must contain none of those keys.
    ChartWindowSetting setting;
    setting.sym = QStringLiteral("FPT");
    Symbol symbol(setting.sym);
    const QString plain = getChartSetting(setting, symbol.mIndicators);
    EXPECT_FALSE(plain.contains(QLatin1String("barWidth")));
    EXPECT_FALSE(plain.contains(QLatin1String("priceScale")));
    EXPECT_FALSE(plain.contains(QLatin1String("firstBarTime")));
    // Once set, all four fields must survive a write followed by a read, with barWidth as a real
    // and firstBarTime as an integer.
    setting.barWidth = 7.5;
    setting.barDrawSzIdx = 2;
    setting.priceScale = QStringLiteral("log");
    setting.firstBarTime = 20240102093000;
    const std::optional<ChartWindowSetting> read =
        ChartWindowSetting::fromText(getChartSetting(setting, symbol.mIndicators));
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->barWidth, 7.5);
    EXPECT_EQ(read->barDrawSzIdx, 2);
    EXPECT_EQ(read->priceScale, QStringLiteral("log"));
    EXPECT_EQ(read->firstBarTime, 20240102093000);
}

struct BadField {
    const char *key;
    const char *value; // JSON
};

// A value of the wrong kind for its field fails that window's setting, and the log says which.
TEST_F(ChartSettingTest, AFieldOfTheWrongKindFailsTheSetting) {
    // Each case puts one value of the wrong JSON kind, or outside its allowed set, into an
    // otherwise valid map. An integer where a real is stored fails even when its value is whole,
    // such as hBarsRatio 1. For barDrawSzIdx, the other tests read 1, 2 and 4, while 5 and -1 fail
    // here.
    const BadField cases[] = {
        {"sym", "5"},
        {"sym", "null"},
        {"tf", "true"},
        {"tf", R"("m7")"},   // no such timeframe
        {"hBarsRatio", "1"}, // an integer where a real is stored
        {"hBarsRatio", R"("0.5")"},
        {"barDrawSzIdx", "1.0"},
        {"barDrawSzIdx", R"("1")"},
        {"barDrawSzIdx", "5"}, // no such zoom preset
        {"barDrawSzIdx", "-1"},
        {"useAllPatterns", "1"},
        {"tableOffsetX", R"("0")"},
        {"tableOffsetY", "null"},
        {"isMaster", R"("true")"},
        {"currentHeight", "300"},
        {"currentWidth", "[500.0]"},
        {"x", "{}"},
        {"y", "false"},
        {"idc", "[]"},
        {"idc", R"({"idc.MACD":1})"},
        {"pattern", R"("all")"},
        {"pattern", R"({"AB":"true"})"},
        {"barWidth", "6"}, // an integer where a real is stored
        {"priceScale", R"("square")"},
        {"priceScale", "1"},
        {"firstBarTime", "2.0e13"},
        {"firstBarTime", "-1"},
    };
    for (const BadField &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        LogCapture log;
        // The base map is valid on its own, and map[c.key] replaces or adds just the one key, so a
        // failure can only come from that key.
        json map = json::parse(R"({"sym":"FPT","tf":"H1","currentWidth":640.0})");
        map[c.key] = json::parse(c.value);
        EXPECT_FALSE(ChartWindowSetting::fromMap(map));
        // Besides failing, the read must log the name of the field that failed it.
        EXPECT_TRUE(log.contains(c.key)) << log.text();
    }
}

// A number out of its range (a damaged or hand-edited file) costs only its field: the field keeps
// its default, the log names it, and the rest of the window is read.
TEST_F(ChartSettingTest, ANumberOutOfItsRangeKeepsItsFieldsDefault) {
    // read is the value the field must hold after reading, and logged says whether the log must
    // name the field. form lets a case run as a phone.
    struct Case {
        const char *key;
        const char *value; // JSON
        double read;
        bool logged;
        FormFactor form = FormFactor::Desktop;
    };

    // Member pointers let one loop check whichever field a case names. fields.at throws for a key
    // that is not listed, so each case's key must be in this map.
    const std::map<std::string, double ChartWindowSetting::*> fields{
        {"currentHeight", &ChartWindowSetting::currentHeight},
        {"currentWidth", &ChartWindowSetting::currentWidth},
        {"x", &ChartWindowSetting::x},
        {"y", &ChartWindowSetting::y},
        {"hBarsRatio", &ChartWindowSetting::hBarsRatio},
        {"tableOffsetX", &ChartWindowSetting::tableOffsetX},
        {"tableOffsetY", &ChartWindowSetting::tableOffsetY},
        {"barWidth", &ChartWindowSetting::barWidth},
    };
    // Traced bounds: on a desktop currentHeight takes 200.0 up to 16384.0, and 199.5 or 16384.5
    // fall back to 300. On a phone 150 is taken and 40 is not. currentWidth takes 300 but not 299.
    // y fails at 16385 while x takes -16384. The smallest negative real, -5e-324, is still refused
    // as a width.
    const Case cases[] = {
        {"barWidth", "0.5", 0.0, true}, // narrower than the zoom goes: the preset's width
        {"barWidth", "41.0", 0.0, true},
        {"barWidth", "7.5", 7.5, false},
        {"currentHeight", "1e+308", 300.0, true},
        {"currentHeight", "-300.0", 300.0, true},
        {"currentHeight", "199.5", 300.0, true}, // below the smallest resize
        {"currentHeight", "200.0", 200.0, false},
        {"currentHeight", "16384.0", 16384.0, false},
        {"currentHeight", "16384.5", 300.0, true},
        {"currentHeight", "150.0", 150.0, false, FormFactor::Phone}, // a tile of a small phone
        {"currentHeight", "40.0", 300.0, true, FormFactor::Phone},   // less than its header
        {"currentWidth", "1e308", 500.0, true},
        {"currentWidth", "-5e-324", 500.0, true},
        {"currentWidth", "299.0", 500.0, true},
        {"currentWidth", "300.0", 300.0, false},
        {"x", "1e308", 0.0, true},
        {"x", "-1e308", 0.0, true},
        {"x", "-16384.0", -16384.0, false},
        {"y", "16385.0", 0.0, true},
        {"y", "-3.5", -3.5, false},
        {"hBarsRatio", "7.5", 0.0, true},
        {"hBarsRatio", "-0.5", 0.0, true},
        {"hBarsRatio", "1.0", 1.0, false},
        {"tableOffsetX", "-2.0", 0.0, true},
        {"tableOffsetX", "0.25", 0.25, false},
        {"tableOffsetY", "3.0", -1.0, true},
        {"tableOffsetY", "-1.0", -1.0, false}, // the default: at the divider
        {"tableOffsetY", "1.0", 1.0, false},
    };
    for (const Case &c : cases) {
        // The form factor is put back right after fromMap and before ASSERT_TRUE. A failed assert
        // returns from the test, and doing the reset first keeps the phone setting from reaching
        // later cases.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value + (c.form == FormFactor::Phone ? " on a phone" : ""));
        setFormFactor(c.form);
        LogCapture log;
        json map = json::parse(R"({"sym":"FPT","tf":"H1","currentWidth":640.0,"x":12.0})");
        map[c.key] = json::parse(c.value);
        const std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromMap(map);
        setFormFactor(FormFactor::Desktop);
        ASSERT_TRUE(setting);
        // Reads through the member pointer, so a field outside its range must hold its default,
        // for example 300.0 for currentHeight.
        EXPECT_EQ((*setting).*fields.at(c.key), c.read);
        EXPECT_EQ(setting->sym, QStringLiteral("FPT"));
        EXPECT_EQ(setting->tf, QStringLiteral("H1"));
        // The key is looked for inside quotes, so a short key such as x or y is not matched by
        // those letters elsewhere in the log.
        EXPECT_EQ(log.contains(std::string("\"") + c.key + "\""), c.logged) << log.text();
    }
}

TEST_F(ChartSettingTest, ATextThatIsNoMapGivesNoSetting) {
    // None of these texts is a JSON object: an empty text, an unclosed brace, an array, a bare
    // string and an object with a trailing comma. Each must give no setting and a log line about
    // the chart setting.
    for (const char *text : {"", "{", "[]", "\"sym\"", "{\"sym\":\"FPT\",}"}) {
        LogCapture log;
        EXPECT_FALSE(ChartWindowSetting::fromText(QString::fromLatin1(text))) << text;
        EXPECT_TRUE(log.contains("chart setting")) << text;
    }
}

// The middle text stores x as the integer 7, which fails that whole window. The other two still
// read, in their stored order.
TEST_F(ChartSettingTest, AFailedSettingLeavesTheOthersWhole) {
    const QStringList stored{QStringLiteral(R"({"sym":"FPT","isMaster":true})"),
                             QStringLiteral(R"({"sym":"VNM","x":7})"), QStringLiteral(R"({"sym":"HPG","x":7.0})")};
    std::vector<ChartWindowSetting> settings;
    for (const QString &text : stored) {
        if (std::optional<ChartWindowSetting> setting = ChartWindowSetting::fromText(text)) {
            settings.push_back(std::move(*setting));
        }
    }
    ASSERT_EQ(settings.size(), 2U);
    EXPECT_EQ(settings[0].sym, QStringLiteral("FPT"));
    EXPECT_TRUE(settings[0].isMaster);
    EXPECT_EQ(settings[1].sym, QStringLiteral("HPG"));
    EXPECT_EQ(settings[1].x, 7.0);
}

// A clone copies every field except isMaster, which it clears while the master keeps its own.
TEST_F(ChartSettingTest, ACloneIsNotMasterAndHasMapsOfItsOwn) {
    ChartWindowSetting master;
    master.isMaster = true;
    master.sym = QStringLiteral("FPT");
    master.currentWidth = 800.0;
    master.idc["idc.MACD"] = true;
    master.setPattern(QStringLiteral("AB"), true);

    ChartWindowSetting copy = ChartWindowSetting::clone(master);
    EXPECT_FALSE(copy.isMaster);
    EXPECT_TRUE(master.isMaster);
    EXPECT_EQ(copy.sym, QStringLiteral("FPT"));
    EXPECT_EQ(copy.currentWidth, 800.0);
    EXPECT_EQ(copy.idc, master.idc);
    EXPECT_EQ(copy.pattern, master.pattern);

    // Changing the clone's pattern and idc must leave the master's maps untouched, which shows the
    // copy holds maps of its own.
    copy.setPattern(QStringLiteral("AB"), false);
    copy.idc["idc.MACD"] = false;
    EXPECT_TRUE(master.patternOn(QStringLiteral("AB")));
    EXPECT_TRUE(master.idc["idc.MACD"].get<bool>());
}

// Pins the exact text: keys in a fixed order, pattern between y and idc, and depthShown last.
// Every real is written with a point, so 0 becomes 0.0 and 300 becomes 300.0, which the reader
// needs because an integer in a real's place fails.
TEST_F(ChartSettingTest, TheSavedTextHasItsKeysInOrderAndRealsWithAPoint) {
    ChartWindowSetting setting;
    setting.hBarsRatio = 0.75;
    const IndicatorList none;
    EXPECT_EQ(getChartSetting(setting, none).toStdString(),
              std::string(R"({"sym":"VN30F1M","tf":"D1","hBarsRatio":0.75,"barDrawSzIdx":1,"useAllPatterns":false,)"
                          R"("tableOffsetX":0.0,"tableOffsetY":-1.0,"isMaster":false,"currentHeight":300.0,)"
                          R"("currentWidth":500.0,"x":0.0,"y":0.0,"pattern":)") +
                  ALL_PATTERNS_OFF + R"(,"idc":{},"depthShown":true})");
}

// Whether the depth table shows is the window's own, read apart from the rest: a stored value
// of another kind costs that flag alone, and a file of an older program, without it, shows it.
TEST_F(ChartSettingTest, TheDepthTableFlagIsReadDefensively) {
    // stored is the flag's JSON or nullptr for no key. repaired is what fromText must report
    // through its out-parameter.
    struct Case {
        const char *stored; // the flag's JSON, or nullptr for none
        bool shown;
        bool repaired;
    };

    // A missing flag reads as shown without a repair. A text or the integer 0 is of the wrong
    // kind, so the flag falls back to shown and repaired becomes true, while the setting still
    // reads.
    const Case cases[] = {
        {nullptr, true, false}, {"false", false, false}, {"true", true, false},
        {"\"no\"", true, true}, {"0", true, true},
    };
    for (const Case &c : cases) {
        std::string text = R"({"sym":"VNM","tf":"m5","tableOffsetX":0.25)";
        if (c.stored != nullptr) {
            text += std::string(R"(,"depthShown":)") + c.stored;
        }
        text += "}";
        // fromText sets this through the pointer only when a field had to be replaced by its
        // default; a missing key does not count.
        bool repaired = false;
        const std::optional<ChartWindowSetting> read =
            ChartWindowSetting::fromText(QString::fromStdString(text), &repaired);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(read->depthShown, c.shown) << text;
        EXPECT_EQ(repaired, c.repaired) << text;
        EXPECT_EQ(read->tableOffsetX, 0.25) << "the rest of the window is read: " << text;
    }
    // A hidden table must be written as false and read back as false. An empty IndicatorList is
    // enough for the write.
    ChartWindowSetting hidden;
    hidden.depthShown = false;
    const std::optional<ChartWindowSetting> back = ChartWindowSetting::fromText(getChartSetting(hidden, {}));
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->depthShown) << "written and read back";
}

// The link group is read apart from the rest, as the depth flag: damage costs that field alone,
// and a window without the keys (an older program's) is in no group.
TEST_F(ChartSettingTest, TheLinkGroupIsReadDefensivelyAndWrittenOnlyInAGroup) {
    struct Case {
        const char *stored; // the keys' JSON after the window's, or "" for none
        int group;
        bool timeframes;
        bool repaired;
    };

    // Groups 2, 3 and 5 are read, while 6, -1, a text and 1.5 give group 0 with a repair. The two
    // keys are read apart from each other: a bad group still lets linkTimeframe true through, and
    // linkTimeframe 1 is reset to false while group 3 is kept.
    const Case cases[] = {
        {"", 0, false, false},
        {R"(,"linkGroup":2)", 2, false, false},
        {R"(,"linkGroup":5,"linkTimeframe":true)", 5, true, false},
        {R"(,"linkGroup":6)", 0, false, true},
        {R"(,"linkGroup":-1)", 0, false, true},
        {R"(,"linkGroup":"red","linkTimeframe":true)", 0, true, true},
        {R"(,"linkGroup":1.5)", 0, false, true},
        {R"(,"linkGroup":3,"linkTimeframe":1)", 3, false, true},
    };
    for (const Case &c : cases) {
        const std::string text = std::string(R"({"sym":"VNM","tf":"m5","tableOffsetX":0.25)") + c.stored + "}";
        bool repaired = false;
        const std::optional<ChartWindowSetting> read =
            ChartWindowSetting::fromText(QString::fromStdString(text), &repaired);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(read->linkGroup, c.group) << text;
        EXPECT_EQ(read->linkTimeframe, c.timeframes) << text;
        EXPECT_EQ(repaired, c.repaired) << text;
        EXPECT_EQ(read->tableOffsetX, 0.25) << "the rest of the window is read: " << text;
    }
    ChartWindowSetting linked;
    // Group 0 means no group, and then neither link key is written.
    EXPECT_FALSE(getChartSetting(linked, {}).contains(QStringLiteral("link"))) << "no keys outside a group";
    linked.linkGroup = 4;
    linked.linkTimeframe = true;
    const QString written = getChartSetting(linked, {});
    // The link keys come after depthShown, at the very end of the text.
    EXPECT_TRUE(written.endsWith(QStringLiteral(R"("depthShown":true,"linkGroup":4,"linkTimeframe":true})")))
        << "after the keys older programs read: " << written.toStdString();
    const std::optional<ChartWindowSetting> back = ChartWindowSetting::fromText(written);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->linkGroup, 4);
    EXPECT_TRUE(back->linkTimeframe);
}

// A fresh symbol's choices come out in indicator list order. Each indicator's enabled flag is
// under idc.<name>, followed by each parameter as text under idc.<name>.<index>. Colours are
// 0x-prefixed hex, integers plain, and reals with a point, as "0.5".
TEST_F(ChartSettingTest, TheIndicatorChoicesAreWrittenInListOrderWithTheirParameters) {
    Symbol symbol(QStringLiteral("VNM"));
    const json idc = getIdcSetting(symbol.mIndicators);
    std::vector<std::string> keys;
    for (const auto &item : idc.items()) {
        keys.push_back(item.key());
    }
    // Only the first six keys and the last one are pinned, so the check needs at least six.
    ASSERT_GE(keys.size(), 6U);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
              (std::vector<std::string>{"idc.Support/ Resistance", "idc.Support/ Resistance.0",
                                        "idc.Average True Range", "idc.Average True Range.0",
                                        "idc.Average True Range.1", "idc.Average Directional Index"}));
    EXPECT_EQ(keys.back(), "idc.Pivot Point.0");
    EXPECT_EQ(idc["idc.Support/ Resistance"], true);
    EXPECT_EQ(idc["idc.Support/ Resistance.0"], "0xff795548");
    EXPECT_EQ(idc["idc.Moving Average"], false);
    EXPECT_EQ(idc["idc.MACD.0"], "0xffc0c0c0");
    EXPECT_EQ(idc["idc.MACD.2"], "9");
    EXPECT_EQ(idc["idc.Envelopes.2"], "0.5");
    EXPECT_EQ(idc["idc.Parabolic SAR.1"], "0.02");
    EXPECT_EQ(idc["idc.Ichimoku.7"], "52");
}

// The explicit int64_t makes the period an integer value, and 0.03 a real one. Each must keep its
// kind through text and back.
TEST_F(ChartSettingTest, SavingTwiceAndSavingWhatWasReadGiveTheSameText) {
    Symbol symbol(QStringLiteral("VNM"));
    indicator(symbol, "Moving Average").enable(true);
    indicator(symbol, "Moving Average").setParam(1, int64_t{14});
    indicator(symbol, "Parabolic SAR").setParam(1, 0.03);
    ChartWindowSetting setting;
    setting.sym = QStringLiteral("VNM");
    setting.currentHeight = 333.25;
    setting.setPattern(QStringLiteral("DS"), true);

    const QString first = getChartSetting(setting, symbol.mIndicators);
    EXPECT_EQ(getChartSetting(setting, symbol.mIndicators), first);

    // Reading the text, applying its idc to a fresh symbol and saving again must give the same
    // text. The chain holds only if every written value parses back to the kind it was.
    const std::optional<ChartWindowSetting> read = ChartWindowSetting::fromText(first);
    ASSERT_TRUE(read);
    Symbol reopened(QStringLiteral("VNM"));
    ASSERT_TRUE(applyIdcSetting(read->idc, reopened.mIndicators));
    EXPECT_EQ(getChartSetting(*read, reopened.mIndicators), first);
}

TEST_F(ChartSettingTest, StoredTextsRestoreAsTheKindTheySpell) {
    Symbol symbol(QStringLiteral("VNM"));
    json idc = json::parse(R"({"idc.Moving Average":true,"idc.Moving Average.0":"0xff2196f3",)"
                           R"("idc.Envelopes":false,"idc.Envelopes.2":"2"})");
    // The call still succeeds although "2" is not taken: an integer text for a real parameter is
    // skipped without failing the restore, and the deviation keeps its default 0.5.
    EXPECT_TRUE(applyIdcSetting(idc, symbol.mIndicators));
    EXPECT_TRUE(indicator(symbol, "Moving Average").mEnabled);
    EXPECT_EQ(param(symbol, "Moving Average", 0), IndicatorValue{Colour{0xFF2196F3}});
    // "2" is an integer, which the real width does not take.
    EXPECT_EQ(indicatorAs<EnvelopesIndicator>(symbol, "Envelopes").mDeviation, 0.5);

    // Spelt with a point, the same number is a real, and the deviation takes it.
    idc["idc.Envelopes.2"] = "2.0";
    EXPECT_TRUE(applyIdcSetting(idc, symbol.mIndicators));
    EXPECT_EQ(indicatorAs<EnvelopesIndicator>(symbol, "Envelopes").mDeviation, 2.0);
}

// logged is a fragment the log must contain. envelopesEnabled and envelopesPeriod are what
// Envelopes must show after the failed restore.
struct BrokenChoice {
    const char *key;
    const char *value; // JSON
    const char *logged;
    bool envelopesEnabled;
    int envelopesPeriod;
};

// One bad entry ends the restore there: what came before it holds, what comes after keeps its
// default (the indicators follow list order: Moving Average, Envelopes, Parabolic SAR, RSI).
TEST_F(ChartSettingTest, ABadEntryEndsTheRestoreThere) {
    // Traced: a bad idc.Envelopes.2 comes after .1, so the period 30 holds. A bad .1 or .0 leaves
    // the period at its default 40. A text where the enabled bool belongs leaves Envelopes off as
    // well.
    const BrokenChoice cases[] = {
        {"idc.Envelopes.2", R"("1.x")", "Invalid double", true, 30},
        {"idc.Envelopes.1", R"("3O")", "Invalid integer", true, 40},
        {"idc.Envelopes.0", R"("0xzz")", "Invalid colour", true, 40},
        {"idc.Envelopes.1", "true", "not a text", true, 40},
        {"idc.Envelopes", R"("true")", "not a bool", false, 40},
    };
    for (const BrokenChoice &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        Symbol symbol(QStringLiteral("VNM"));
        json idc = json::parse(R"({"idc.Moving Average":true,"idc.Moving Average.0":"0xff2196f3",)"
                               R"("idc.Moving Average.1":"14","idc.Envelopes":true,"idc.Envelopes.1":"30",)"
                               R"("idc.Envelopes.2":"1.5","idc.Parabolic SAR":true,"idc.Parabolic SAR.1":"0.03",)"
                               R"("idc.Relative Strength Index":false,"idc.Relative Strength Index.1":"14"})");
        // ordered_json keeps the replaced entry in its place, so the bad value sits at the same
        // point in the order.
        idc[c.key] = json::parse(c.value);

        LogCapture log;
        // The restore reports failure, and the log must give both the kind of error and the key
        // that caused it.
        EXPECT_FALSE(applyIdcSetting(idc, symbol.mIndicators));
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_TRUE(log.contains(c.key)) << log.text();

        // Everything for Moving Average comes before Envelopes, so its stored flag, colour and
        // period all hold.
        EXPECT_TRUE(indicator(symbol, "Moving Average").mEnabled);
        EXPECT_EQ(param(symbol, "Moving Average", 0), IndicatorValue{Colour{0xFF2196F3}});
        EXPECT_EQ(param(symbol, "Moving Average", 1), IndicatorValue{int64_t{14}});
        EXPECT_EQ(indicator(symbol, "Envelopes").mEnabled, c.envelopesEnabled);
        EXPECT_EQ(param(symbol, "Envelopes", 1), IndicatorValue{int64_t{c.envelopesPeriod}});
        EXPECT_EQ(indicatorAs<EnvelopesIndicator>(symbol, "Envelopes").mDeviation, 0.5);
        // Parabolic SAR stays off with step 0.02, and RSI stays on with period 20, although the
        // text says true, 0.03, false and 14. Nothing after the bad entry was applied.
        EXPECT_FALSE(indicator(symbol, "Parabolic SAR").mEnabled);
        EXPECT_EQ(indicatorAs<ParabolicSARIndicator>(symbol, "Parabolic SAR").mStep, 0.02);
        EXPECT_TRUE(indicator(symbol, "Relative Strength Index").mEnabled);
        EXPECT_EQ(param(symbol, "Relative Strength Index", 1), IndicatorValue{int64_t{20}});
    }
}

// The history is global, so the test saves it and restores it at the end. EXPECT failures do not
// return early, so the restore always runs.
TEST_F(ChartSettingTest, AShownSymbolMovesToTheNewestEndOfTheHistory) {
    const QStringList before = appData.mSymHistory;
    appData.mSymHistory = {QStringLiteral("FPT"), QStringLiteral("VNM"), QStringLiteral("HPG")};
    // A symbol already in the history moves to the newest end instead of appearing twice, and a
    // new one such as SSI is appended.
    recordSymHistory(QStringLiteral("FPT"));
    EXPECT_EQ(appData.mSymHistory, (QStringList{"VNM", "HPG", "FPT"}));
    recordSymHistory(QStringLiteral("SSI"));
    EXPECT_EQ(appData.mSymHistory, (QStringList{"VNM", "HPG", "FPT", "SSI"}));
    appData.mSymHistory = before;
}

} // namespace
