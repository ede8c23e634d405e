/*
 * Converts indicator parameter values to and from their stored text. paramText picks the form from
 * the variant's alternative. parseParamText picks the parser from the "0x" prefix or a decimal
 * point. Each parser accepts a text only when it is consumed completely.
 */
#include "paramtext.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int COLOUR_DIGITS = 8;

QString realText(double value) {
    // Fixed notation, shortest digits that read back to the same value: an exponent would carry
    // no point, and the text would come back as an integer.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    // If to_chars fails, std::to_string gives six fixed decimals instead of the shortest digits.
    std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::to_string(value);
    // The shortest fixed form of 3.0 is "3", which would read back as an integer; appending ".0"
    // gives "3.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return QString::fromStdString(text);
}

template <typename T>
bool parseWhole(const std::string &text, T &value, int base = 10) {
    const char *first = text.data();
    const char *last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value, base);
    // The whole text must be consumed: "12abc", "" and a leading "+" or space fail, and so does a
    // value out of T's range.
    return error == std::errc() && end == last;
}

bool parseReal(const std::string &text, double &value) {
    const char *first = text.data();
    const char *last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan"; isfinite rejects them.
    return error == std::errc() && end == last && std::isfinite(value);
}

} // namespace

QString paramText(const IndicatorValue &value) {
    if (const auto *colour = std::get_if<Colour>(&value)) {
        // Pads to eight lower-case hex digits: 0xff00 is written as "0x0000ff00".
        return QStringLiteral("0x%1").arg(colour->argb, COLOUR_DIGITS, 16, QLatin1Char('0'));
    }
    if (const auto *integer = std::get_if<int64_t>(&value)) {
        return QString::number(*integer);
    }
    return realText(std::get<double>(value));
}

ParamTextResult parseParamText(const QString &text) {
    const std::string utf8 = text.toStdString();
    if (text.startsWith(QLatin1String("0x"))) {
        const std::string digits = utf8.substr(2);
        QRgb argb = 0;
        // At most eight digits, so the value fits QRgb; "0x" with no digits fails. As unsigned
        // parsing, a "-" sign is rejected.
        if (digits.empty() || digits.size() > COLOUR_DIGITS || !parseWhole(digits, argb, 16)) {
            return ParamTextError{QStringLiteral("Invalid colour")};
        }
        return IndicatorValue{Colour{argb}};
    }
    // The prefix test comes first, so a colour is never read as a real; after it, any "." means
    // real, so "-2" is an integer and "-2.5" a real.
    if (text.contains(QLatin1Char('.'))) {
        double real = 0.0;
        if (!parseReal(utf8, real)) {
            return ParamTextError{QStringLiteral("Invalid double")};
        }
        return IndicatorValue{real};
    }
    int64_t integer = 0;
    if (!parseWhole(utf8, integer)) {
        return ParamTextError{QStringLiteral("Invalid integer")};
    }
    return IndicatorValue{integer};
}
