#pragma once

// A parameter value of an indicator: a colour (32-bit ARGB), an integer or a real.

#include <QRgb>

#include <cstdint>
#include <variant>

struct Colour {
    QRgb argb = 0;
    bool operator==(const Colour &) const = default;
};

using IndicatorValue = std::variant<Colour, int64_t, double>;

enum class ParamKind { Colour, Integer, Real };

inline bool isKind(const IndicatorValue &value, ParamKind kind) {
    return static_cast<int>(value.index()) == static_cast<int>(kind);
}
