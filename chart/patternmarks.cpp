/*
 * Places and paints candlestick-pattern marks for the drawn bars. placeMarks is the one placement
 * step. drawPatternMarks paints its circles and codes, and patternSpots turns the same placement
 * into hit circles with tooltips, so the hover areas match the painting as long as both measure
 * with the same font. patternTipAt looks a pointer up among those spots. drawPatternNames
 * separately writes the joined names of the crosshair bar's patterns, centred just above the
 * bottom of the price area.
 */
#include "patternmarks.h"

#include "analysis/chartpalette.h"
#include "analysis/patterns.h"
#include "chart/chartgeometry.h"
#include "chart/textstyle.h"
#include "core/translations.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QRgb markColour(const Pattern &pattern, const ChartPalette &palette) {
    // Only exactly 1 takes the bullish colour; any other non-zero value takes the bearish one, and
    // zero takes the neutral one.
    if (pattern.mBullish == 1) {
        return palette.mBullish;
    }
    return pattern.mBullish != 0 ? palette.mBearish : palette.mNeutral;
}

// The circle around a code: as wide as the code with some air, per character; the wide letters W
// and M and the H and N get less, the two-letter IH more.
double markRadius(const QString &code, double codeWidth) {
    // A two-letter code 20 px wide gives 20 × 1.2 / 2 = 12; a "W" 10 px wide gives 12 / 1.5 = 8.
    // An empty code divides by 1 rather than 0.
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
    // Several patterns at one bar read as "A | B".
    return names.join(QStringLiteral(" | "));
}

void drawNames(QPainter &canvas, const std::vector<Pattern> &patterns, const PriceFrame &frame) {
    const ChartPalette &palette = chartPalette();
    const TextStyle names(palette.textFont(palette.mPatternNamesSize, true), palette.mPatternNames);
    names.drawCentred(canvas, frame.width / 2.0, frame.height - names.height(), joinedNames(patterns));
}

// A mark as it lies on the chart: its circle, where its code is written and the patterns that end
// at its bar (the first one's code is shown).
struct PlacedMark {
    QPointF centre;
    double radius = 0.0;
    QPointF codeTopLeft;
    std::vector<Pattern> patterns;
};

// The marks of the drawn bars where the painting puts them, for painting and for finding the one
// under the pointer.
std::vector<PlacedMark> placeMarks(Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                                   const QFontMetricsF &codeMetrics) {
    std::vector<PlacedMark> marks;
    const PatternMask mask = windowPatternMask(symbol);
    // When the window enables no pattern, nothing is placed, so nothing is painted or hit-tested.
    if (mask.none()) {
        return marks;
    }
    // Rounded up: the code's top is at the placed y, and the circle's centre is half this height
    // below it.
    const double th = std::ceil(codeMetrics.height());
    std::vector<QPointF> placed;
    // i is the drawn index; the bar itself is frame.first + i, and bars.at throws if the frame
    // reaches past the series.
    for (int i = 0; i < frame.count; ++i) {
        std::vector<Pattern> patterns = getPatterns(symbol, static_cast<int>(frame.first + i), bars, mask);
        if (patterns.empty()) {
            continue;
        }
        const Pattern &first = patterns.front();
        const double tw = std::ceil(codeMetrics.horizontalAdvance(first.mShortName));
        const double r = markRadius(first.mShortName, tw);
        const double x = frame.wick(i);
        const Bar &bar = bars.at(static_cast<size_t>(frame.first + i));
        // A bearish mark goes above the bar, any other below it.
        const bool above = first.mBullish < 0;
        // Halfway between the top edge and the high, or between the low and the bottom edge. With
        // height 400, y(high) 100 gives 50, and y(low) 300 gives 400 − 100 / 2 = 350.
        const double y0 = above ? frame.y(bar.mHigh) / 2.0 : frame.height - (frame.height - frame.y(bar.mLow)) / 2.0;
        // The band given to shiftPatternPos, together with the positions placed so far: above a
        // mark runs from the top to the high, below it runs from the low to the bottom.
        const double lower = above ? 1.0 : frame.y(bar.mLow);
        const double upper = above ? frame.y(bar.mHigh) : frame.height;
        const double y = shiftPatternPos(placed, x, y0, r, i, lower, upper);
        // Records the code's top y, not the circle's centre, so later marks are shifted against
        // the same kind of position.
        placed.emplace_back(x, y);
        // The code is centred horizontally on the wick.
        marks.push_back({QPointF(x, y + th / 2.0), r, QPointF(x - tw / 2.0, y), std::move(patterns)});
    }
    return marks;
}

QString senseText(const Pattern &pattern) {
    if (pattern.mBullish == 0) {
        return text(u"msg", u"pattern_neutral");
    }
    return text(u"msg", pattern.mBullish > 0 ? u"pattern_bullish" : u"pattern_bearish");
}

// Each pattern's full name and its sense, a line each.
QString tipText(const std::vector<Pattern> &patterns) {
    QStringList lines;
    for (const Pattern &pattern : patterns) {
        lines << pattern.mName + QStringLiteral(": ") + senseText(pattern);
    }
    return lines.join(u'\n');
}

} // namespace

void drawPatternMarks(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame) {
    const ChartPalette &palette = chartPalette();
    const QFont codeFont = palette.textFont(palette.mPatternCodeSize);
    const QFontMetricsF codeMetrics(codeFont);
    // Saves the caller's hint, turns antialiasing on for the circle only, and restores the hint
    // before the code is drawn.
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    for (const PlacedMark &mark : placeMarks(symbol, bars, frame, codeMetrics)) {
        const Pattern &first = mark.patterns.front();
        const QRgb colour = markColour(first, palette);
        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setPen(QPen(QColor::fromRgba(colour), 1.0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawEllipse(mark.centre, mark.radius, mark.radius);
        canvas.setRenderHint(QPainter::Antialiasing, antialiased);
        // The code takes its circle's colour.
        TextStyle(codeFont, colour).draw(canvas, mark.codeTopLeft, first.mShortName);
    }
}

std::vector<PatternSpot> patternSpots(Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame) {
    const ChartPalette &palette = chartPalette();
    // Measures with the same font as drawPatternMarks, so the hit circles match the painted ones.
    const QFontMetricsF codeMetrics(palette.textFont(palette.mPatternCodeSize));
    std::vector<PatternSpot> spots;
    for (const PlacedMark &mark : placeMarks(symbol, bars, frame, codeMetrics)) {
        spots.push_back({mark.centre, mark.radius, tipText(mark.patterns)});
    }
    return spots;
}

std::optional<QString> patternTipAt(const std::vector<PatternSpot> &spots, QPointF pointer) {
    for (const PatternSpot &spot : spots) {
        // Adds one pixel of slack: a radius of 8 catches the pointer within 9 px. Where circles
        // overlap, the earliest bar wins.
        if (QLineF(pointer, spot.centre).length() <= spot.radius + 1.0) {
            return spot.tip;
        }
    }
    return std::nullopt;
}

void drawPatternNames(QPainter &canvas, Symbol &symbol, const std::vector<Bar> &bars, const PriceFrame &frame,
                      int crosshair) {
    const PatternMask mask = windowPatternMask(symbol);
    // A negative crosshair, or one past the drawn bars, draws nothing.
    if (mask.none() || crosshair < 0 || crosshair >= frame.count) {
        return;
    }
    const std::vector<Pattern> patterns = getPatterns(symbol, static_cast<int>(frame.first + crosshair), bars, mask);
    if (!patterns.empty()) {
        drawNames(canvas, patterns, frame);
    }
}
