#include "legends.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "chart/chartframe.h"
#include "chart/chartview.h"
#include "chart/offlinestate.h"
#include "chart/textstyle.h"
#include "core/logging.h"
#include "core/symbol.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The air left and right of a legend line's text on its box.
constexpr double LEGEND_PADDING = 2.0;
// How far the box behind a legend line lets the chart show through (of 255).
constexpr int LEGEND_BOX_ALPHA = 0xC8;
// The least contrast a legend's text keeps to the background, and how far a step darkens.
constexpr double MIN_CONTRAST = 3.0;
constexpr int DARKER_STEP = 115;
constexpr int MAX_DARKER_STEPS = 12;
// Below this relative luminance a ground counts as dark; each lifting step covers this share of
// the way to white.
constexpr double DARK_GROUND = 0.18;
constexpr double LIFT_STEP = 0.15;
// Where a panel's caption is written inside its panel (as the panel writes it).
constexpr double CAPTION_INSET = 3.0;

double channelLuminance(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour) {
    return 0.2126 * channelLuminance(colour.redF()) + 0.7152 * channelLuminance(colour.greenF()) +
           0.0722 * channelLuminance(colour.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString valueText(const std::optional<double> &value) {
    return value ? formatLabel(*value) : QStringLiteral("\u2013");
}

// The values of an indicator at a bar as pieces, each after a space.
std::vector<LegendPiece> valuePieces(const Indicator &indicator, size_t slot, QRgb background) {
    std::vector<LegendPiece> pieces;
    for (const Indicator::LegendValue &value : indicator.legendValues(slot)) {
        pieces.push_back({QLatin1Char(' ') + valueText(value.value), readableColour(value.colour, background)});
    }
    return pieces;
}

double piecesWidth(const std::vector<LegendPiece> &pieces, const TextStyle &style) {
    double width = 0.0;
    for (const LegendPiece &piece : pieces) {
        width += style.width(piece.text);
    }
    return width;
}

// A price-area indicator's line at height y: its name, then its values.
LegendLine priceLegend(const Indicator &indicator, size_t slot, QPointF at, const TextStyle &style) {
    const ChartPalette &palette = chartPalette();
    const double y = at.y();
    LegendLine line{indicator.mName, {}, QPointF(at.x() + LEGEND_PADDING, y), {}, true};
    line.pieces.push_back({indicator.getFullName(), palette.mText});
    for (LegendPiece &piece : valuePieces(indicator, slot, palette.mBodyBackground)) {
        line.pieces.push_back(std::move(piece));
    }
    line.box = QRectF(at.x(), y, piecesWidth(line.pieces, style) + 2.0 * LEGEND_PADDING, style.height());
    return line;
}

// A panel's values after the name its panel writes at the top of the panel.
LegendLine panelLegend(const Indicator &indicator, size_t slot, double panelTop, const TextStyle &style) {
    const double top = panelTop + CAPTION_INSET;
    const double nameWidth = style.width(indicator.getFullName());
    LegendLine line{indicator.mName,
                    {},
                    QPointF(CAPTION_INSET + nameWidth, top),
                    valuePieces(indicator, slot, chartPalette().mBodyBackground),
                    false};
    line.box = QRectF(CAPTION_INSET, top, nameWidth + piecesWidth(line.pieces, style), style.height());
    return line;
}

std::vector<LegendLine> legendLines(const ChartView &view, const ChartFrame &frame) {
    std::vector<LegendLine> lines;
    const auto barCount = static_cast<int64_t>(view.symbol.getDrawBars().size());
    const std::optional<int64_t> bar = frame.drawable ? frame.legendBar(view.tapPoint, barCount) : std::nullopt;
    if (!bar) {
        return lines;
    }
    const auto slot = static_cast<size_t>(*bar);
    const ChartPalette &palette = chartPalette();
    const TextStyle caption(palette.textFont(palette.mCaptionSize), palette.mPanelText);
    const TextStyle infoLine(palette.textFont(palette.mInfoLineSize), palette.mText);
    const double lh = labelMetrics().height;
    // The OHLC or volume line sits under the name lines while they show; the legends follow it.
    const double lineY = !view.symbol.mInfo1.isEmpty() && view.fullInfo ? 2.0 * lh : 1.0;
    double y = infoTop(lh) + lineY + std::ceil(infoLine.height());
    // A price area left blank by a failure shows no legends either.
    const bool pricesShown = frame.prices.hi > frame.prices.lo;
    int panel = 0;
    for (const Indicator *indicator : indicatorsOf(view.symbol.mIndicators)) {
        if (!indicator->mEnabled) {
            continue;
        }
        if (!indicator->usePriceWindow()) {
            lines.push_back(
                panelLegend(*indicator, slot, frame.layout.priceHeight + panel++ * frame.layout.panelHeight, caption));
        } else if (pricesShown) {
            lines.push_back(priceLegend(*indicator, slot, QPointF(1.0 + view.legendInset, y), caption));
            y += std::ceil(caption.height());
        }
    }
    return lines;
}

} // namespace

double infoTop(double labelHeight) {
    return offlineTexts() ? labelHeight : 0.0;
}

std::vector<LegendLine> layoutLegends(const ChartView &view, const ChartFrame &frame) {
    try {
        return legendLines(view, frame);
    } catch (const std::exception &error) {
        spdlog::error("legends {}", error.what());
        return {};
    }
}

void paintLegends(QPainter &canvas, const std::vector<LegendLine> &lines) {
    const ChartPalette &palette = chartPalette();
    const QFont font = palette.textFont(palette.mCaptionSize);
    QColor box = QColor::fromRgba(palette.mBodyBackground);
    box.setAlpha(LEGEND_BOX_ALPHA);
    for (const LegendLine &line : lines) {
        if (line.backed) {
            canvas.fillRect(line.box, box);
        }
        double x = line.start.x();
        for (const LegendPiece &piece : line.pieces) {
            const TextStyle style(font, piece.colour);
            style.draw(canvas, QPointF(x, line.start.y()), piece.text);
            x += style.width(piece.text);
        }
    }
}

std::optional<QString> legendAt(const std::vector<LegendLine> &lines, QPointF pos) {
    for (const LegendLine &line : lines) {
        if (line.box.contains(pos)) {
            return line.indicator;
        }
    }
    return std::nullopt;
}

QRgb readableColour(QRgb colour, QRgb background) {
    const QColor behind = QColor::fromRgba(background);
    QColor shown = QColor::fromRgba(colour);
    shown.setAlpha(255);
    // On a dark ground (the dark theme) a dim line colour is lifted towards white instead.
    const bool darkGround = luminance(behind) < DARK_GROUND;
    for (int step = 0; step < MAX_DARKER_STEPS && contrast(shown, behind) < MIN_CONTRAST; ++step) {
        shown = darkGround ? QColor::fromRgbF(shown.redF() + (1.0 - shown.redF()) * LIFT_STEP,
                                              shown.greenF() + (1.0 - shown.greenF()) * LIFT_STEP,
                                              shown.blueF() + (1.0 - shown.blueF()) * LIFT_STEP)
                           : shown.darker(DARKER_STEP);
    }
    return shown.rgba();
}
