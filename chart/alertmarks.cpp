/*
 * Converts between prices and heights of a chart frame's price area, finds the alert mark a press
 * lands on, and paints every mark over the chart. framePriceAt and frameY are inverses through the
 * scale's "along" transform, and both alertMarkAt and drawAlertMarks place marks with frameY, so a
 * press finds a mark where it was painted. The hooks live in one static instance that
 * chartAlertHooks hands out.
 */
#include "chart/alertmarks.h"

#include "analysis/chartpalette.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr char32_t BELL_GLYPH = 0xE7F4; // "notifications" of the icon font
constexpr int BELL_SIZE = 14;
// How near (in pixels) a press must come to a line or a bell to take it.
constexpr double GRAB_DISTANCE = 4.0;

// Enabled marks take the palette's pattern-name colour and disabled ones the neutral colour, for
// the line, the tag and the bell alike.
QColor markColour(const AlertMark &mark) {
    return QColor::fromRgba(mark.mEnabled ? chartPalette().mPatternNames : chartPalette().mNeutral);
}

// The level as the tag shows it: thousands separated, no trailing zeros.
QString levelText(double price) {
    // Four fixed decimals, then trailing zeros and a bare point are chopped: 1234.5 gives
    // "1,234.5000" and then "1,234.5"; 1200 gives "1,200.0000" and then "1,200", since the point
    // stops the zero loop before the integer zeros.
    QString shown = QLocale(QLocale::English).toString(price, 'f', 4);
    while (shown.endsWith(u'0')) {
        shown.chop(1);
    }
    if (shown.endsWith(u'.')) {
        shown.chop(1);
    }
    return shown;
}

// Both edges count; frameY's -1 for an empty span fails this test, so such a mark is neither drawn
// nor taken.
bool inPriceArea(const ChartFrame &frame, double y) {
    return y >= 0 && y <= frame.layout.priceHeight;
}

} // namespace

ChartAlertHooks &chartAlertHooks() {
    static ChartAlertHooks hooks;
    return hooks;
}

std::optional<double> framePriceAt(const ChartFrame &frame, double y) {
    const PriceScale &scale = frame.prices;
    // The span is measured in the scale's "along" units rather than in prices, so height maps
    // linearly onto those units whatever the scale's mode.
    const double span = scale.along(scale.hi) - scale.along(scale.lo);
    // The negated test also rejects a NaN span, and a zero height is refused before it can divide.
    if (!frame.drawable || !inPriceArea(frame, y) || !(span > 0) || frame.layout.priceHeight <= 0) {
        return std::nullopt;
    }
    // Height counts down from the top: y = priceHeight gives lo and y = 0 gives hi; with
    // priceHeight 400, y = 100 lies three quarters of the span above lo.
    return scale.priceAt(scale.along(scale.lo) + (frame.layout.priceHeight - y) / frame.layout.priceHeight * span);
}

double frameY(const ChartFrame &frame, double price) {
    const PriceScale &scale = frame.prices;
    const double span = scale.along(scale.hi) - scale.along(scale.lo);
    if (!(span > 0)) {
        return -1;
    }
    return frame.layout.priceHeight - (scale.along(price) - scale.along(scale.lo)) / span * frame.layout.priceHeight;
}

// Marks are tried in list order and the first hit wins; marks on a drawn line are skipped, so a
// press never takes them.
std::optional<AlertMark> alertMarkAt(const ChartFrame &frame, const std::vector<AlertMark> &marks, QPointF pos) {
    for (const AlertMark &mark : marks) {
        if (mark.mOnLine) {
            continue;
        }
        const double y = frameY(frame, mark.mPrice);
        // A press on the tag must lie at or right of the bell's left edge and within half a bell
        // height; elsewhere it must come within GRAB_DISTANCE of the line.
        const bool onTag = pos.x() >= frame.chartWidth - BELL_SIZE - 1 && std::abs(pos.y() - y) <= BELL_SIZE / 2.0;
        if (frame.drawable && inPriceArea(frame, y) && (onTag || std::abs(pos.y() - y) <= GRAB_DISTANCE)) {
            return mark;
        }
    }
    return std::nullopt;
}

void drawAlertMarks(QPainter &canvas, const ChartFrame &frame, const std::vector<AlertMark> &marks) {
    if (!frame.drawable) {
        return;
    }
    // Saved and restored so the pens and fonts set per mark do not leak into later painting.
    canvas.save();
    const ChartPalette &palette = chartPalette();
    const QString bell = QString::fromUcs4(&BELL_GLYPH, 1);
    const QFont tagFont = palette.textFont(palette.mTagSize);
    const double tagHeight = QFontMetricsF(tagFont).height() + 2;
    // The tag spans the whole price column, the part of the body right of the chart area.
    const double columnWidth = frame.body.width() - frame.chartWidth;
    for (const AlertMark &mark : marks) {
        const double y = frameY(frame, mark.mPrice);
        if (!inPriceArea(frame, y)) {
            continue;
        }
        if (!mark.mOnLine) {
            canvas.setPen(QPen(markColour(mark), 1, Qt::DashLine));
            // Rounding y and adding half a pixel puts the one-pixel dashed line on a single pixel
            // row instead of blurring it over two.
            canvas.drawLine(QPointF(0, std::round(y) + 0.5), QPointF(frame.chartWidth, std::round(y) + 0.5));
        }
        // A tag over the price column, as the last price has: the level, readable over the scale's
        // own labels.
        const QRectF tag(frame.chartWidth, y - tagHeight / 2.0, columnWidth, tagHeight);
        canvas.fillRect(tag, markColour(mark));
        canvas.setPen(QColor::fromRgba(palette.mTagText));
        canvas.setFont(tagFont);
        canvas.drawText(tag.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, levelText(mark.mPrice));
        // The bell closes the line at the scale's edge, where the column has no room left for it.
        const QRectF bellBox(frame.chartWidth - BELL_SIZE - 1, y - BELL_SIZE / 2.0, BELL_SIZE, BELL_SIZE);
        // The bell box sits just left of chartWidth, inside the price area, which is why
        // alertMarkAt tests presses from that edge.
        canvas.fillRect(bellBox, markColour(mark));
        canvas.setFont(palette.iconFont(BELL_SIZE - 2));
        canvas.drawText(bellBox, Qt::AlignCenter, bell);
    }
    canvas.restore();
}
