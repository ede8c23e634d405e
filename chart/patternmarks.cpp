#include "patternmarks.h"

#include "analysis/chartpalette.h"
#include "analysis/patterns.h"
#include "chart/chartgeometry.h"
#include "chart/textstyle.h"

#include <QPainter>

#include <cmath>

namespace {

QRgb markColour(const Pattern &pattern, const ChartPalette &palette) {
    if (pattern.mBullish == 1) {
        return palette.mBullish;
    }
    return pattern.mBullish != 0 ? palette.mBearish : palette.mNeutral;
}

// The circle around a code: as wide as the code with some air, per character; the wide letters W
// and M and the H and N get less, the two-letter IH more.
double markRadius(const QString &code, double codeWidth) {
    double r = codeWidth * 1.2 / static_cast<double>(std::max<qsizetype>(code.size(), 1));
    if (code == QLatin1String("W") || code == QLatin1String("M")) {
        r /= 1.5;
    } else if (code == QLatin1String("H") || code == QLatin1String("N")) {
        r /= 1.2;
    } else if (code == QLatin1String("IH")) {
        r *= 1.2;
    }
    return r;
}

QString joinedNames(const std::vector<Pattern> &patterns) {
    QStringList names;
    for (const Pattern &pattern : patterns) {
        names << pattern.mName;
    }
    return names.join(QStringLiteral(" | "));
}

void drawNames(QPainter &canvas, const std::vector<Pattern> &patterns, const PriceFrame &frame) {
    const ChartPalette &palette = chartPalette();
    const TextStyle names(palette.textFont(palette.mPatternNamesSize, true), palette.mPatternNames);
    names.drawCentred(canvas, frame.width / 2.0, frame.height - names.height(), joinedNames(patterns));
}

} // namespace

void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame) {
    const ChartPalette &palette = chartPalette();
    const PatternMask mask = windowPatternMask(symbol);
    if (mask.none()) {
        return;
    }
    const QFont codeFont = palette.textFont(palette.mPatternCodeSize);
    const QFontMetricsF codeMetrics(codeFont);
    const double th = std::ceil(codeMetrics.height());
    std::vector<QPointF> placed;
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frame.count; ++i) {
        const std::vector<Pattern> patterns = getPatterns(symbol, static_cast<int>(frame.first + i), bars, mask);
        if (patterns.empty()) {
            continue;
        }
        const Pattern &first = patterns.front();
        const QRgb colour = markColour(first, palette);
        const double tw = std::ceil(codeMetrics.horizontalAdvance(first.mShortName));
        const double r = markRadius(first.mShortName, tw);
        const double x = frame.wick(i);
        const Bar &bar = bars.at(static_cast<size_t>(frame.first + i));
        // A bearish mark goes above the bar, any other below it.
        const bool above = first.mBullish < 0;
        const double y0 = above ? frame.y(bar.mHigh) / 2.0 : frame.height - (frame.height - frame.y(bar.mLow)) / 2.0;
        const double lower = above ? 1.0 : frame.y(bar.mLow);
        const double upper = above ? frame.y(bar.mHigh) : frame.height;
        const double y = shiftPatternPos(placed, x, y0, r, i, lower, upper);
        placed.emplace_back(x, y);

        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setPen(QPen(QColor::fromRgba(colour), 1.0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawEllipse(QPointF(x, y + th / 2.0), r, r);
        canvas.setRenderHint(QPainter::Antialiasing, antialiased);
        TextStyle(codeFont, colour).draw(canvas, QPointF(x - tw / 2.0, y), first.mShortName);
    }
}

void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair) {
    const PatternMask mask = windowPatternMask(symbol);
    if (mask.none() || crosshair < 0 || crosshair >= frame.count) {
        return;
    }
    const std::vector<Pattern> patterns = getPatterns(symbol, static_cast<int>(frame.first + crosshair), bars, mask);
    if (!patterns.empty()) {
        drawNames(canvas, patterns, frame);
    }
}
