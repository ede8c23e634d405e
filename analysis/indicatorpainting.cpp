/*
 * Implements the helpers the indicators share when painting: label number formatting, segment
 * crossing, cached label metrics, axis-aligned and dotted lines, text placement, scale and
 * visible-bar construction, and segment batching. formatDecimal rounds to fixed point, then trims
 * zeros and inserts thousands commas; formatLabel and fitLabel choose how many digits it keeps.
 * labelMetrics measures the label size once into appData and reuses it. SegmentPath gathers points
 * between add calls and empties itself on each stroke.
 */
#include "indicatorpainting.h"

#include "analysis/chartpalette.h"
#include "core/appdata.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Qt blends fewer rows than this on the painting thread (see verticalLine).
constexpr double TRANSLUCENT_PIECE_ROWS = 64.0;

// Fraction digits by magnitude: 5.5 gets 4, 250 gets 3, 26494 gets 2.
int fractionDigits(double value) {
    if (value < 10) {
        return 4;
    }
    return value < 1000 ? 3 : 2;
}

void dropTrailingZeros(QString &text) {
    if (!text.contains(QLatin1Char('.'))) {
        return;
    }
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
}

// Inserts commas every three digits left of the point, never before the first digit or after a
// minus sign: -1234567.5 becomes -1,234,567.5.
void groupThousands(QString &text) {
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        point = text.size();
    }
    for (qsizetype at = point - 3; at > sign; at -= 3) {
        text.insert(at, QLatin1Char(','));
    }
}

} // namespace

QString formatLabel(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        return {};
    }
    return formatDecimal(*value, fractionDigits(*value));
}

QString formatDecimal(double value, int maxFractionDigits) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The decimal text of the binary value, rounded once, so that 0.123456 gives 0.1235 and
    // 999.9996 gives 1,000.
    QString text = QString::number(value, 'f', maxFractionDigits);
    dropTrailingZeros(text);
    if (text == QLatin1String("-0")) {
        // A tiny negative value rounds to zero; a sign on it would only confuse.
        text = QStringLiteral("0");
    }
    groupThousands(text);
    return text;
}

QString fitLabel(double value, double maxWidth, const QFontMetricsF &metrics) {
    // Digits shrink one at a time down to zero; at zero the text is kept even if it is still too
    // wide.
    int digits = fractionDigits(value);
    QString text = formatDecimal(value, digits);
    while (digits > 0 && metrics.horizontalAdvance(text) > maxWidth) {
        text = formatDecimal(value, --digits);
    }
    return text;
}

// Solves for the x where both lines meet. For x 0..10, A 0→10 and B 10→0: den = 10 − (−10) = 20, x
// = 10·10/20 = 5, and y = 5.
QPointF GetCrossPt(double x1, double x2, double yA1, double yA2, double yB1, double yB2) {
    const QPointF none(-1.0, 0.0);
    const double den = (yA2 - yA1) - (yB2 - yB1);
    if (den == 0.0) {
        return none;
    }
    const double x = x1 + (yB1 - yA1) * (x2 - x1) / den;
    if (x < x1 || x > x2) {
        return none;
    }
    return {x, yA1 + (yA2 - yA1) * (x - x1) / (x2 - x1)};
}

LabelMetrics labelMetrics() {
    // Measured on first use; if either value is missing, both are measured again. The row height
    // is 1.5 rounded font heights.
    if (!appData.mWLabel || !appData.mHLabel) {
        const QFontMetricsF metrics(chartPalette().textFont(chartPalette().mLabelSize));
        appData.mWLabel = std::ceil(metrics.horizontalAdvance(QStringLiteral("300000")));
        appData.mHLabel = 1.5 * std::ceil(metrics.height());
    }
    return {*appData.mWLabel, *appData.mHLabel};
}

void verticalLine(QPainter &canvas, double x, double y0, double y1, QRgb colour) {
    const QColor fill = QColor::fromRgba(colour);
    const double top = std::min(y0, y1);
    const double bottom = std::max(y0, y1);
    // An opaque colour is painted with a single fill.
    if (qAlpha(colour) == 0xFF) {
        canvas.fillRect(QRectF(x, top, 1.0, bottom - top), fill);
        return;
    }
    // A translucent fill is blended row by row, and Qt hands a blend of many rows to its thread
    // pool: for a line one pixel wide the hand-over costs far more than the rows. Short pieces
    // stay on this thread.
    const double ratio = canvas.device() != nullptr ? canvas.device()->devicePixelRatioF() : 1.0;
    // Piece length is in logical pixels; at a pixel ratio of 2 each piece is 32 logical rows,
    // still 64 device rows.
    const double piece = TRANSLUCENT_PIECE_ROWS / ratio;
    for (double y = top; y < bottom; y += piece) {
        canvas.fillRect(QRectF(x, y, 1.0, std::min(piece, bottom - y)), fill);
    }
}

void horizontalLine(QPainter &canvas, double x0, double x1, double y, QRgb colour) {
    canvas.fillRect(QRectF(std::min(x0, x1), y, std::abs(x1 - x0), 1.0), QColor::fromRgba(colour));
}

// One dot in three pixels, on the pixel centres the solid lines fill.
void dottedLine(QPainter &canvas, QPointF from, QPointF to, QRgb colour) {
    QPen pen(QColor::fromRgba(colour), 1.0, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({1.0, 2.0});
    canvas.save();
    canvas.setPen(pen);
    canvas.setRenderHint(QPainter::Antialiasing, false); // whole dots, never grey halves
    // Shifting by half a pixel puts the aliased one-pixel pen on pixel centres.
    const QPointF centre(0.5, 0.5);
    canvas.drawLine(from + centre, to + centre);
    canvas.restore();
}

void drawTextAt(QPainter &canvas, QPointF topLeft, const QString &text) {
    // drawText places text by its baseline; adding the ascent makes topLeft the top of the text.
    canvas.drawText(QPointF(topLeft.x(), topLeft.y() + canvas.fontMetrics().ascent()), text);
}

std::optional<ValueScale> overlayScale(const QRectF &rect, double fMin, double fMax, bool log) {
    // A log scale needs fMin > 0 because along() takes the logarithm.
    if (!std::isfinite(fMin) || !std::isfinite(fMax) || fMax <= fMin || (log && fMin <= 0.0)) {
        return std::nullopt;
    }
    return ValueScale{rect.top(), rect.bottom(), fMin, fMax, log};
}

VisibleBars visibleBars(int64_t drawBarIdx, int count, size_t length) {
    const auto size = static_cast<int64_t>(length);
    // An out-of-range start or no requested bars gives zero bars, with the start clamped to 0.
    // Otherwise count is capped: start 90, count 20 and length 100 give first 90, count 10.
    if (drawBarIdx < 0 || drawBarIdx >= size || count <= 0) {
        return {std::max<int64_t>(drawBarIdx, 0), 0};
    }
    return {drawBarIdx, static_cast<int>(std::min<int64_t>(count, size - drawBarIdx))};
}

std::pair<double, double> visibleRange(const VisibleBars &visible, size_t from,
                                       std::initializer_list<const Series *> series) {
    std::pair<double, double> range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    // Slots before `from` are skipped, and the inner loop stops at each series' own size.
    const auto begin = std::max(static_cast<size_t>(visible.first), from);
    const auto end = static_cast<size_t>(visible.first + visible.count);
    for (const Series *line : series) {
        for (size_t i = begin; i < std::min(end, line->size()); ++i) {
            const double value = (*line)[i];
            if (hasValue(value)) {
                range.first = std::min(range.first, value);
                range.second = std::max(range.second, value);
            }
        }
    }
    return range;
}

void SegmentPath::add(QPointF from, QPointF to) {
    // A new polyline starts unless `from` equals the last stored point exactly.
    if (mPoints.empty() || mPoints.back() != from) {
        mRunStarts.push_back(mPoints.size());
        mPoints.push_back(from);
    }
    mPoints.push_back(to);
}

void SegmentPath::stroke(QPainter &canvas, QRgb colour, double width) {
    if (mPoints.empty()) {
        return;
    }
    canvas.setPen(
        QPen(QColor::fromRgba(chartPalette().lineColour(colour)), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    // Appending a sentinel end index lets run k span mRunStarts[k] up to mRunStarts[k+1]; it is
    // cleared with the rest below.
    mRunStarts.push_back(mPoints.size());
    for (size_t run = 0; run + 1 < mRunStarts.size(); ++run) {
        const size_t begin = mRunStarts[run];
        canvas.drawPolyline(mPoints.data() + begin, static_cast<int>(mRunStarts[run + 1] - begin));
    }
    mPoints.clear();
    mRunStarts.clear();
}
