#pragma once

// What a Symbol needs of each indicator it owns. The indicator family (analysis layer) implements
// it and installs the factory that gives every new Symbol its indicators.

#include <QString>

#include <vector>

class SymbolIndicator {
public:
    virtual ~SymbolIndicator() = default;

    // The name the user sees, such as "Moving Average".
    [[nodiscard]] virtual QString displayName() const = 0;

    // Drops every computed value.
    virtual void reset() = 0;

    // Brings the values up to date with the symbol's drawn bars, from the first bar not yet done.
    virtual void update() = 0;

    // The one value series (slot i per bar i, NaN for an empty slot) that code below the indicator
    // layer reads by name, such as the level finder's run length along "Trend"; none by default.
    [[nodiscard]] virtual const std::vector<double> *valueSeries() const { return nullptr; }

protected:
    SymbolIndicator() = default;
    SymbolIndicator(const SymbolIndicator &) = default;
    SymbolIndicator &operator=(const SymbolIndicator &) = default;
};
