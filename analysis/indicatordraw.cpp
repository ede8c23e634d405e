// The painting half of Indicator: the panel frame and caption, the label column and the helpers
// the panel indicators share.

#include "analysis/chartpalette.h"
#include "core/symbol.h"
#include "indicator.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Panels leave this share of their value range free below and above the lines.
constexpr double PANEL_MARGIN = 1.0 / 20.0;

// The RSI's overbought and oversold levels.
constexpr double RSI_LOW = 20.0;
constexpr double RSI_HIGH = 80.0;

// A cosmetic pen of width 0 draws one device pixel wide whatever the painter's transform;
// horizontalLine instead fills a rectangle one logical pixel tall.
void hairline(QPainter &canvas, QRgb colour, QPointF from, QPointF to) {
    QPen pen(QColor::fromRgba(colour));
    pen.setCosmetic(true);
    pen.setWidth(0);
    canvas.setPen(pen);
    canvas.drawLine(from, to);
}

// The box of a value in the label column right of rect: one label row centred on its height.
QRectF valueBox(const QRectF &rect, double lo, double hi, double value, const LabelMetrics &metrics) {
    // Linear map with lo at rect.bottom() and hi at rect.top(). For example, rect y 100..200, lo
    // 0, hi 50 and value 25 give y 150, so the box spans 150 ± height/2. A value outside lo..hi
    // puts the box beyond the panel.
    const double y = rect.bottom() - (value - lo) / (hi - lo) * rect.height();
    return {rect.right(), y - metrics.height / 2.0, metrics.width, metrics.height};
}

void drawValueBox(QPainter &canvas, const QRectF &box, double value, const std::function<QString(double)> &label) {
    const ChartPalette &palette = chartPalette();
    canvas.fillRect(box, QColor::fromRgba(palette.mLabelBox));
    canvas.setPen(QColor::fromRgba(palette.mPanelText));
    // The row height is 1.5 font heights (labelMetrics), so starting the text a sixth of the box
    // down (0.25 font heights) leaves about 0.25 font heights below it and centres the text. The
    // caller must have set the font first.
    drawTextAt(canvas, QPointF(box.left(), box.top() + box.height() / 6.0), label(value));
}

} // namespace

// Base painting for a panel indicator. An indicator drawn in the price window returns before
// touching anything. Otherwise it paints a one-pixel frame along the panel's bottom from x 0 and
// the caption 3 pixels in from the panel's top left.
void Indicator::draw(QPainter &canvas, const QRectF &rect, int /*count*/, double /*fMin*/, double /*fMax*/) {
    if (usePriceWindow()) {
        return;
    }
    // Forgets the previous paint's label scale. drawLabel sets it again if this panel gets labels,
    // so drawCursorLabel never reads a stale range.
    mLabelledPanel.reset();
    const ChartPalette &palette = chartPalette();
    horizontalLine(canvas, 0.0, rect.right(), rect.bottom(), palette.mPanelFrame);
    canvas.setPen(QColor::fromRgba(palette.mPanelText));
    canvas.setFont(palette.textFont(palette.mCaptionSize));
    drawTextAt(canvas, QPointF(3.0, rect.top() + 3.0), getFullName());
}

// An empty, inverted or non-finite range paints nothing and leaves mLabelledPanel as draw reset
// it. Otherwise the range is recorded for drawCursorLabel before anything is painted.
void Indicator::drawLabel(QPainter &canvas, const QRectF &rect, double lo, double hi, std::optional<double> lastValue,
                          bool bRSI, bool bZeroLine) const {
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo) {
        return;
    }
    mLabelledPanel = LabelledPanel{rect, lo, hi};
    const ChartPalette &palette = chartPalette();
    const LabelMetrics metrics = labelMetrics();
    const double h = rect.height();
    const double r = metrics.height;
    // A quarter of a label row in value units. For example, range 0..100 over 200 px with 30 px
    // rows gives 100·30/200/4 = 3.75, so the plain labels read hi − 3.75 and lo + 3.75.
    const double quarterRow = (hi - lo) * r / h / 4.0;
    const QFont font = palette.textFont(palette.mLabelSize);
    const QFontMetricsF fontMetrics(font);
    const auto label = [&](double value) { return fitLabel(value, metrics.width, fontMetrics); };
    canvas.setFont(font);
    canvas.setPen(QColor::fromRgba(palette.mPanelText));

    // The two scale labels stay inside their panel, so they never run into the next panel's, and
    // give way to the last value's box where it covers their place rather than showing cut in half.
    const std::optional<QRectF> box =
        lastValue ? std::optional{valueBox(rect, lo, hi, *lastValue, metrics)} : std::nullopt;
    const auto scaleLabel = [&](double value, double y) {
        // Clamps the label's top so the whole text line stays between rect.top() and
        // rect.bottom().
        const double top = std::max(rect.top(), std::min(y, rect.bottom() - fontMetrics.height()));
        const QRectF area(rect.right(), top, metrics.width, fontMetrics.height());
        // Overlap is tested against where the last value's box will be painted later in this call,
        // not against anything already on screen.
        if (!box || !box->intersects(area)) {
            drawTextAt(canvas, QPointF(rect.right(), top), label(value));
        }
    };
    // On an RSI panel the top label shows 80 only when it lies strictly inside the range;
    // otherwise it shows the value a quarter row below hi.
    const double topValue = bRSI && lo < RSI_HIGH && RSI_HIGH < hi ? RSI_HIGH : hi - quarterRow;
    // The y is the value's height raised by a third of a row. For hi − quarterRow this is
    // rect.top() + r/4 − r/3 = rect.top() − r/12, which the clamp pulls back to rect.top().
    scaleLabel(topValue, rect.top() + (hi - topValue) / (hi - lo) * h - r / 3.0);
    const double bottomValue = bRSI && lo < RSI_LOW && RSI_LOW < hi ? RSI_LOW : lo + quarterRow;
    scaleLabel(bottomValue, rect.bottom() - (bottomValue - lo) / (hi - lo) * h - r / 3.0);

    if (bZeroLine && lo < 0.0 && 0.0 < hi) {
        // The panel's y for 0 is bottom − (0 − lo)/(hi − lo)·h, written with lo. For example, lo
        // −10, hi 30 and h 200 give 200·(−10/40) = −50, so the line is 50 px above the bottom.
        const double y = rect.bottom() + lo / (hi - lo) * h;
        hairline(canvas, palette.mZeroLine, QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
    if (box) {
        drawValueBox(canvas, *box, *lastValue, label);
    }
}

// A missing symbol counts as cursor height 0. Nothing is drawn before any drawLabel this paint, or
// with the cursor on or beyond the labelled panel's top or bottom edge.
void Indicator::drawCursorLabel(QPainter &canvas) const {
    const double cursorY = mSymbol != nullptr ? mSymbol->tapPoint().y() : 0.0;
    if (!mLabelledPanel || cursorY <= mLabelledPanel->rect.top() || cursorY >= mLabelledPanel->rect.bottom()) {
        return;
    }
    const auto &[rect, lo, hi] = *mLabelledPanel;
    const LabelMetrics metrics = labelMetrics();
    const ChartPalette &palette = chartPalette();
    const QFont font = palette.textFont(palette.mLabelSize);
    const QFontMetricsF fontMetrics(font);
    canvas.setFont(font);
    // Inverts the panel's linear scale: with rect y 100..200 and range 0..50, a cursor at y 150
    // reads 25.
    const double value = ValueScale{rect.top(), rect.bottom(), lo, hi}.valueAt(cursorY);
    drawValueBox(canvas, valueBox(rect, lo, hi, value, metrics), value,
                 [&](double shown) { return fitLabel(shown, metrics.width, fontMetrics); });
}

// All lines share one scale spanning every line's visible filled values. The first series fixes
// which bars are visible, RSI level lines are painted under the series, and the labels use the
// first series' rightmost visible bar.
void Indicator::drawLinesPanel(QPainter &canvas, const QRectF &rect, int count, const std::vector<PanelLine> &lines,
                               PanelLabels labels) const {
    if (lines.empty()) {
        return;
    }
    const Series &first = *lines.front().series;
    const VisibleBars bars = visible(count, first.size());
    if (bars.count == 0) {
        return;
    }
    // Starts inverted as (max, lowest) so any real value narrows it. If no line has a visible
    // value the pair stays inverted and panelScale rejects it.
    std::pair<double, double> range{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const PanelLine &panelLine : lines) {
        // Each line's own `from` skips its warm-up slots. visibleRange also stops at that line's
        // size, so a series shorter than the first only counts the bars it holds.
        const auto [low, high] = visibleRange(bars, panelLine.from, {panelLine.series});
        range = {std::min(range.first, low), std::max(range.second, high)};
    }
    const std::optional<ValueScale> scale = panelScale(rect, range);
    if (!scale) {
        return;
    }
    if (labels.bRSI) {
        for (const double level : {RSI_LOW, RSI_HIGH}) {
            if (scale->lo < level && level < scale->hi) {
                horizontalLine(canvas, 0.0, rect.width(), scale->y(level), chartPalette().mLevelLine);
            }
        }
    }
    for (const PanelLine &panelLine : lines) {
        strokeSeries(canvas, bars, *scale, *panelLine.series, panelLine.from, panelLine.colour);
    }
    if (!labels.shown) {
        return;
    }
    std::optional<double> last;
    // The rightmost visible bar, for example first 100 and count 50 give 149. It lies inside the
    // first series because visible() capped count by that series' size.
    const auto lastIndex = static_cast<size_t>(bars.first + bars.count - 1);
    if (labels.lastValue && lastIndex >= lines.front().from && hasValue(first[lastIndex])) {
        last = first[lastIndex];
    }
    drawLabel(canvas, rect, scale->lo, scale->hi, last, labels.bRSI, labels.bZeroLine);
}

// With no symbol the view starts at bar 0.
VisibleBars Indicator::visible(int count, size_t length) const {
    return visibleBars(mSymbol != nullptr ? mSymbol->mDrawBarIdx : 0, count, length);
}

// The negated test also rejects NaN and the inverted (max, lowest) pair left when nothing was
// visible. Each end is widened by 5% of the span, so 40..60 becomes 39..61.
std::optional<ValueScale> Indicator::panelScale(const QRectF &rect, std::pair<double, double> range) {
    const auto [low, high] = range;
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high)) {
        return std::nullopt;
    }
    const double margin = (high - low) * PANEL_MARGIN;
    ValueScale scale{rect.top(), rect.bottom(), low - margin, high + margin};
    // A single value gives zero margin, so lo and hi are pulled one unit apart to keep y() from
    // dividing by zero; a constant 5 maps onto 4..6.
    if (scale.hi == scale.lo) {
        // A flat line has no range to fit: it runs through the middle of the panel.
        scale.lo -= 1.0;
        scale.hi += 1.0;
    }
    return scale;
}

// Joins each pair of neighbouring visible bars whose values both exist into one segment.
// SegmentPath merges touching segments into polylines, which are stroked with antialiasing. The
// caller's antialias setting is put back afterwards, also when valueOf throws MissingValue.
void Indicator::strokeLine(QPainter &canvas, const VisibleBars &visible, const ValueScale &scale, size_t from,
                           QRgb colour, double width,
                           const std::function<std::optional<double>(int64_t)> &valueOf) const {
    const double pixPerBar = getPixPerBar();
    const double wick = getPX1();
    SegmentPath path;
    const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::Antialiasing, true);
    const auto strokeCollected = [&] {
        path.stroke(canvas, colour, width);
        canvas.setRenderHint(QPainter::Antialiasing, antialiased);
    };
    try {
        // Segments start at the first visible bar at or after `from`; for example, from 120 with
        // first 100 gives i = 20. A `from` before the view clamps to 0.
        const int64_t firstSegment = std::max<int64_t>(0, static_cast<int64_t>(from) - visible.first);
        // The test i + 1 < count keeps bar + 1 inside the view, so n visible bars give at most n −
        // 1 segments.
        for (int64_t i = firstSegment; i + 1 < visible.count; ++i) {
            const int64_t bar = visible.first + i;
            const std::optional<double> start = valueOf(bar);
            const std::optional<double> end = valueOf(bar + 1);
            if (start && end) {
                // Bar i sits i bar widths from the panel's left, plus the offset getPX1() returns.
                const double x = static_cast<double>(i) * pixPerBar + wick;
                path.add(QPointF(x, scale.y(*start)), QPointF(x + pixPerBar, scale.y(*end)));
            }
        }
    } catch (const MissingValue &) {
        // The segments before the gap are painted; the caller's guard logs the gap.
        strokeCollected();
        // The stroke and the render-hint restore above both happen before the exception
        // propagates.
        throw;
    }
    strokeCollected();
}

void Indicator::strokeSeries(QPainter &canvas, const VisibleBars &visible, const ValueScale &scale,
                             const Series &series, size_t from, QRgb colour, double width) const {
    strokeLine(canvas, visible, scale, from, colour, width,
               [&series](int64_t bar) -> std::optional<double> { return valueAt(series, bar); });
}
