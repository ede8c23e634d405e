#pragma once

// What a Symbol needs of each indicator it owns. The indicator family (analysis layer) implements
// it and installs the factory that gives every new Symbol its indicators.

#include <QString>

class SymbolIndicator {
public:
    virtual ~SymbolIndicator() = default;

    // The name the user sees, such as "Moving Average".
    [[nodiscard]] virtual QString displayName() const = 0;

    // Drops every computed value.
    virtual void reset() = 0;

    // Brings the values up to date with the symbol's drawn bars, from the first bar not yet done.
    virtual void update() = 0;

protected:
    SymbolIndicator() = default;
    SymbolIndicator(const SymbolIndicator &) = default;
    SymbolIndicator &operator=(const SymbolIndicator &) = default;
};
