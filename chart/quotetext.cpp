/*
 * Formats a quote's fields for display. Each returns empty text when there is no quote, and change
 * and percent also return empty when the quote yields no change value. The sign and the colour
 * both follow Quote::change, so they always agree.
 */
#include "quotetext.h"

#include "analysis/chartpalette.h"
#include "analysis/indicatorpainting.h"

namespace {

constexpr int PERCENT_DIGITS = 2;

QString signedText(double value, const QString &text) {
    // Only positive values get a "+"; zero gets no sign, and negatives keep the sign already in
    // the text.
    return value > 0.0 ? QLatin1Char('+') + text : text;
}

} // namespace

QString lastText(const std::optional<Quote> &quote) {
    return quote ? formatLabel(quote->mLast) : QString();
}

QString changeText(const std::optional<Quote> &quote) {
    const std::optional<double> change = quote ? quote->change() : std::nullopt;
    return change ? signedText(*change, formatLabel(*change)) : QString();
}

QString percentText(const std::optional<Quote> &quote) {
    const std::optional<double> percent = quote ? quote->changePercent() : std::nullopt;
    if (!percent) {
        return {};
    }
    // 5 gives "+5.00%", and −1.234 gives "-1.23%".
    return signedText(*percent, QString::number(*percent, 'f', PERCENT_DIGITS)) + QLatin1Char('%');
}

QString volumeText(const std::optional<Quote> &quote) {
    return quote ? formatDecimal(static_cast<double>(quote->mVolume), 0) : QString();
}

QRgb changeColour(const std::optional<Quote> &quote) {
    const std::optional<double> change = quote ? quote->change() : std::nullopt;
    // A zero change takes the text colour, as does a missing one.
    if (change && *change > 0.0) {
        return chartPalette().mPriceUp;
    }
    if (change && *change < 0.0) {
        return chartPalette().mPriceDown;
    }
    return chartPalette().mText;
}
