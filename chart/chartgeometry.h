#pragma once

// The rules that turn a window's state into the geometry of one paint: the split of the body into
// the price area and the panels, the bars in view, the price grid, and where a pattern mark goes.

#include <QPointF>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// The heights of the price area and of each indicator panel; the label strip lies under them.
struct BodyLayout {
    double priceHeight = 0.0;
    double panelHeight = 0.0;
};

// Splits a body of height h among the price area, `panels` panels and the label strip. A stored
// ratio above 0.1 keeps the price area at that share of the body; otherwise the panels get a sixth
// of the body each (up to three) or share two thirds of it (four or more). The ratio in use is
// written back.
BodyLayout layoutBody(double h, int panels, double labelHeight, double &hBarsRatio);

// The bars in view: the first drawn bar and how many are drawn.
struct Viewport {
    int64_t first = 0;
    int count = 0;
    int lead = 0; // empty bar slots left of the first drawn bar (a short series lies at the right)
};

// The price range of the price area (lo at its bottom edge, hi at its top) and how prices map onto
// it: linearly, by their logarithm, or linearly with labels in percent of the first visible close.
enum class PriceMode { Linear, Log, Percent };

struct PriceScale {
    double lo = 0.0;
    double hi = 0.0;
    PriceMode mode = PriceMode::Linear;
    double base = 0.0; // the percent scale's 0 %: the first visible close
    bool manual = false;

    // The coordinate a price has along the scale: the price, or its logarithm.
    [[nodiscard]] double along(double price) const;
    // The price at a coordinate along the scale (the inverse of along()).
    [[nodiscard]] double priceAt(double coordinate) const;

    // The percent of a price above the base.
    [[nodiscard]] double percentOf(double price) const { return base > 0.0 ? (price / base - 1.0) * 100.0 : 0.0; }
};

// The mode stored as "linear", "log" or "percent"; linear for anything else.
PriceMode priceModeOf(const QString &stored);
QString priceModeText(PriceMode mode);

// The bars a chart of that width shows: those that fit, less four empty slots at the right.
int fitBars(double width, double pixPerBar);

// Resolves the first drawn bar of a list of barCount bars for a window that fits `fit` bars (the
// bars that fit the width, less four empty slots at the right): SHOW_LATEST and a live chart that
// fell behind show the newest bars; a start past the end does too; with fewer bars than fit all of
// them are drawn from the first.
Viewport resolveViewport(int64_t drawBarIdx, bool live, int64_t barCount, int fit);

// A desktop chart stays filled: the newest bar never leaves more than the four empty slots at the
// right, and a series with fewer bars than fit lies against the right, after empty slots.
Viewport fillViewport(Viewport viewport, int64_t barCount, int fit);

// The price grid step for a price range: the first of steps (largest first) that the range exceeds
// at least three times, else the smallest.
double priceStep(double range, std::span<const double> steps);

// Whether the grid is drawn at all: only while the range spans more than 2 and fewer than 15 steps.
bool drawsPriceGrid(double range, double step);

// The grid prices from hi rounded down to a multiple of step, going down while above lo; the
// arithmetic runs in ten-thousandths, as prices have at most four decimals.
std::vector<double> priceGridLevels(double lo, double hi, double step);

// Where a pattern mark of radius r at x goes, starting from y0: moved by 3 pixels at a time (up for
// an odd bar i, down for an even one) until it overlaps no placed mark, but never beyond lower or
// upper.
double shiftPatternPos(const std::vector<QPointF> &placed, double x, double y0, double r, int i, double lower,
                       double upper);
