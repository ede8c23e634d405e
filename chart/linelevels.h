#pragma once

// The price of a drawn line at a time, for the alerts that follow a line. The level is read on the
// bars of the alert's timeframe, where the line lies on the chart the alert was set from: the
// series of a window of that timeframe, else the symbol's one-minute bars folded to it. The
// drawings are the ones the windows share, so a moved or deleted line counts at once.

#include "chart/drawingref.h"
#include "chart/drawingstore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class LineLevels {
public:
    // Called when a symbol's drawings that a line alert asked for change (a line moved or went).
    std::function<void()> onChanged;

    // The line's price at the bar time on the symbol's bars of tf minutes; no value when the
    // drawing is gone, is no line, the line does not reach the time or no bars are loaded.
    std::optional<double> levelAt(const QString &symbol, const QString &drawing, int tf, int64_t time);
    // The line's price at the newest of those bars, where a chart of tf minutes shows its alert.
    std::optional<double> levelNow(const QString &symbol, const QString &drawing, int tf);
    // Whether the symbol still has the drawing.
    bool exists(const QString &symbol, const QString &drawing);

private:
    // At the time, or at the newest bar without one.
    std::optional<double> priceOn(const QString &symbol, const QString &drawing, int tf, std::optional<int64_t> time);
    const Drawing *drawingOf(const QString &symbol, const QString &drawing);

    // Held so that a symbol without a window reads its file once, and sees the windows' changes.
    std::map<QString, std::shared_ptr<SymbolDrawings>> mDrawings;
    // The receiver of their changes: going with this object, it ends the connections that a window
    // still holding the drawings would otherwise keep calling.
    QObject mReceiver;
};
