/*
 * Checks the text form of indicator parameters: paramText writes each value so that parseParamText
 * reads the same value back, and parseParamText picks the kind from the text's shape alone. A
 * leading 0x means a colour of exactly eight hex digits in either case, a point means a finite
 * real, and anything else means an integer in range. Each refusal is a ParamTextError whose
 * message names the kind the text was read as.
 */
#include "chart/paramtext.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Holds a value with its expected written text and the reason the case exists, which SCOPED_TRACE
// shows on failure.
struct WrittenCase {
    const char *why;
    IndicatorValue value;
    const char *text;
};

// The settings store tells the kinds apart by the text alone: "0x" a colour, a point a real.
TEST(ParamText, WritesTheStoredFormAndReadsItBack) {
    const WrittenCase cases[] = {
        {"blue, lower-case digits", Colour{0xFF2196F3}, "0xff2196f3"},
        {"always eight digits", Colour{0x00000001}, "0x00000001"},
        {"an integer in plain decimal", int64_t{14}, "14"},
        {"the largest period", int64_t{100000}, "100000"},
        {"a whole real keeps its point", 2.0, "2.0"},
        {"the Parabolic SAR step", 0.02, "0.02"},
        {"the shortest text that reads back", 0.1 + 0.2, "0.30000000000000004"},
        {"no exponent, which would carry no point", 1e-7, "0.0000001"},
        {"no exponent for a large real", 1e21, "1000000000000000000000.0"},
    };
    // Each case is written and then read back, so a text that does not round trip fails here.
    for (const WrittenCase &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(paramText(c.value), QString::fromLatin1(c.text));
        const ParamTextResult back = parseParamText(QString::fromLatin1(c.text));
        ASSERT_TRUE(std::holds_alternative<IndicatorValue>(back));
        EXPECT_EQ(std::get<IndicatorValue>(back), c.value);
    }
}

struct ReadCase {
    const char *text;
    std::optional<IndicatorValue> value; // none: the text is refused
    const char *error;
};

// A refusal names the kind that was tried: the empty text and 14x fail as integers, 2.x as a real,
// and 0x and nine digits as colours.
TEST(ParamText, ReadsTheKindTheTextSpells) {
    const ReadCase cases[] = {
        {"0xFF2196F3", Colour{0xFF2196F3}, ""}, // upper-case digits read too
        {"2", int64_t{2}, ""},                  // no point: an integer
        {"2.0", 2.0, ""},                       // a point: a real
        {"-3", int64_t{-3}, ""},
        {".5", 0.5, ""},
        {"2.x", std::nullopt, "Invalid double"},
        {"1.2.3", std::nullopt, "Invalid double"},
        {" 2.0", std::nullopt, "Invalid double"},
        {"1e999.0", std::nullopt, "Invalid double"}, // no finite real
        {"14x", std::nullopt, "Invalid integer"},
        {"", std::nullopt, "Invalid integer"},
        {"99999999999999999999", std::nullopt, "Invalid integer"},
        {"0x", std::nullopt, "Invalid colour"},
        {"0xff2196g3", std::nullopt, "Invalid colour"},
        {"0x1ff2196f3", std::nullopt, "Invalid colour"}, // nine digits
        {"0x-1", std::nullopt, "Invalid colour"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.text);
        const ParamTextResult result = parseParamText(QString::fromLatin1(c.text));
        if (c.value) {
            ASSERT_TRUE(std::holds_alternative<IndicatorValue>(result));
            EXPECT_EQ(std::get<IndicatorValue>(result), *c.value);
        } else {
            ASSERT_TRUE(std::holds_alternative<ParamTextError>(result));
            EXPECT_EQ(std::get<ParamTextError>(result).message, QString::fromLatin1(c.error));
        }
    }
}

} // namespace
