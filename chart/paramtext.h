#pragma once

// An indicator parameter as the window settings store it: a colour as "0x" and eight lower-case
// hexadecimal ARGB digits, an integer in plain decimal, a real always with a decimal point. The
// point is what tells a real from an integer when the text is read back.

#include "analysis/indicatorvalue.h"

#include <QString>

#include <variant>

// Why a stored text is not a parameter value; the message is what the log shows.
struct ParamTextError {
    QString message; // "Invalid double", "Invalid integer" or "Invalid colour"
};

using ParamTextResult = std::variant<IndicatorValue, ParamTextError>;

QString paramText(const IndicatorValue &value);

// A text starting with "0x" is a colour, one holding "." a real, anything else an integer.
ParamTextResult parseParamText(const QString &text);
