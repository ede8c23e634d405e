#pragma once

// What the market-data core needs of the chart window that shows a Symbol. The chart layer's
// window implements it; core never includes a widget header.

#include "core/marketrecords.h"

#include <QPointF>
#include <QString>

#include <cstdint>

class Symbol;

class SymbolWindow {
public:
    virtual ~SymbolWindow() = default;

    virtual Symbol *symbol() = 0;

    // Minutes of the timeframe the window shows.
    [[nodiscard]] virtual int windowTF() const = 0;

    // The crosshair point; (0, 0) means no crosshair.
    [[nodiscard]] virtual QPointF tapPoint() const = 0;
    virtual void setTapPoint(QPointF point) = 0;

    // The size of the window's bars: its zoom preset, or the width of a continuous zoom.
    [[nodiscard]] virtual BarDrawSize barDrawSize() const = 0;

    // Whether the window maps prices by their logarithm.
    [[nodiscard]] virtual bool logPriceScale() const { return false; }

    // The window's choice of candlestick patterns: all of them, or those switched on by code.
    [[nodiscard]] virtual bool useAllPatterns() const = 0;
    [[nodiscard]] virtual bool patternOn(const QString &code) const = 0;

    // The application tick of the user's last gesture on this window.
    [[nodiscard]] virtual int64_t lastUserActionTick() const = 0;

    // The line above the chart that tells what the window waits for; empty hides it.
    virtual void setStatusText(const QString &text) = 0;

    // Set while the window's gap fill is being fetched.
    virtual void setLoading(bool loading) = 0;

    // Paints the window again with its symbol's current series.
    virtual void redraw() = 0;

    // The symbol's market depth changed. Depth frames can come far faster than a window paints, so
    // a window may show the latest depth later, at its paint rate; by default it redraws at once.
    virtual void depthChanged() { redraw(); }

protected:
    SymbolWindow() = default;
    SymbolWindow(const SymbolWindow &) = default;
    SymbolWindow &operator=(const SymbolWindow &) = default;
};
