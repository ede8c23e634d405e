#pragma once

// A quote as the watchlist and the symbol browser write it: prices as the chart's labels, the
// change with its sign and percent, the volume with thousands grouped, and the colour of the
// change from the chart palette (the last-price tag's up and down colours).

#include "core/quote.h"

#include <QRgb>
#include <QString>

// "10.5"; empty without a quote.
QString lastText(const std::optional<Quote> &quote);

// "+0.5"; empty without a previous close.
QString changeText(const std::optional<Quote> &quote);

// "+5.00%"; empty without a previous close.
QString percentText(const std::optional<Quote> &quote);

// "1,234,500".
QString volumeText(const std::optional<Quote> &quote);

// The palette's rising or falling colour, or its text colour for no change.
QRgb changeColour(const std::optional<Quote> &quote);
