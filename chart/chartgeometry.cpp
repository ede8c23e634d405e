#include "chartgeometry.h"

#include "core/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored ratio at or below this lays the body out automatically.
constexpr double MANUAL_RATIO_MIN = 0.1;
// Up to this many panels each get a sixth of the body.
constexpr int SIXTH_PANELS_MAX = 3;
constexpr double TEN_THOUSAND = 10000.0;

} // namespace

BodyLayout layoutBody(double h, int panels, double labelHeight, double &hBarsRatio) {
    BodyLayout layout;
    if (panels <= 0) {
        layout.priceHeight = h - labelHeight;
        hBarsRatio = layout.priceHeight / h;
        return layout;
    }
    if (hBarsRatio > MANUAL_RATIO_MIN) {
        // A divider dragged below the last panel leaves the panels no room, never a negative one.
        layout.priceHeight = std::min(h * hBarsRatio, h - labelHeight);
        layout.panelHeight = (h - layout.priceHeight - labelHeight) / panels;
        return layout;
    }
    if (panels <= SIXTH_PANELS_MAX) {
        layout.panelHeight = h / 6.0;
        layout.priceHeight = h - panels * layout.panelHeight - labelHeight;
    } else {
        layout.priceHeight = h / 3.0;
        layout.panelHeight = (h - h / 3.0 - labelHeight) / panels;
    }
    hBarsRatio = layout.priceHeight / h;
    return layout;
}

double PriceScale::along(double price) const {
    // A logarithm needs a positive price: a zero or negative one sits at the bottom of the scale.
    return mode == PriceMode::Log ? std::log(std::max(price, lo > 0.0 ? lo : 1e-9)) : price;
}

double PriceScale::priceAt(double coordinate) const {
    return mode == PriceMode::Log ? std::exp(coordinate) : coordinate;
}

PriceMode priceModeOf(const QString &stored) {
    if (stored == QLatin1String("log")) {
        return PriceMode::Log;
    }
    return stored == QLatin1String("percent") ? PriceMode::Percent : PriceMode::Linear;
}

QString priceModeText(PriceMode mode) {
    switch (mode) {
    case PriceMode::Log:
        return QStringLiteral("log");
    case PriceMode::Percent:
        return QStringLiteral("percent");
    case PriceMode::Linear:
        break;
    }
    return QStringLiteral("linear");
}

int fitBars(double width, double pixPerBar) {
    // Room for this many empty bar slots right of the newest bar.
    constexpr int EMPTY_SLOTS = 4;
    return static_cast<int>(std::lround(width / pixPerBar)) - EMPTY_SLOTS;
}

Viewport resolveViewport(int64_t drawBarIdx, bool live, int64_t barCount, int fit) {
    int64_t first = drawBarIdx;
    if (first == SHOW_LATEST || (live && first < barCount - fit)) {
        first = barCount - fit;
    }
    if (first >= barCount) {
        first = barCount - fit;
    }
    const int64_t room = std::max(fit, 0);
    if (first < 0) {
        // All bars from the first when they fit; a start before the first bar with more bars than
        // fit (a stale index) draws no more than fit.
        return {0, static_cast<int>(barCount <= fit ? barCount : room)};
    }
    return {first, static_cast<int>(std::min(barCount - first, room))};
}

Viewport fillViewport(Viewport viewport, int64_t barCount, int fit) {
    if (fit <= 0 || barCount <= 0) {
        return viewport;
    }
    if (barCount < fit) {
        return {0, static_cast<int>(barCount), static_cast<int>(fit - barCount)};
    }
    const int64_t first = std::clamp<int64_t>(viewport.first, 0, barCount - fit);
    return {first, fit, 0};
}

double priceStep(double range, std::span<const double> steps) {
    for (const double step : steps) {
        if (range > step && range / step >= 3.0) {
            return step;
        }
    }
    return steps.empty() ? 1.0 : steps.back();
}

bool drawsPriceGrid(double range, double step) {
    const double lines = range / step;
    return lines > 2.0 && lines < 15.0;
}

std::vector<double> priceGridLevels(double lo, double hi, double step) {
    std::vector<double> levels;
    const double q = std::round(step * TEN_THOUSAND);
    if (!(q > 0.0) || !std::isfinite(hi) || !std::isfinite(lo)) {
        return levels;
    }
    const double top = hi * TEN_THOUSAND;
    for (double units = top - std::fmod(top, q); units / TEN_THOUSAND > lo; units -= q) {
        levels.push_back(units / TEN_THOUSAND);
    }
    return levels;
}

double shiftPatternPos(const std::vector<QPointF> &placed, double x, double y0, double r, int i, double lower,
                       double upper) {
    if (placed.empty()) {
        return y0;
    }
    const double step = i % 2 != 0 ? -3.0 : 3.0;
    const double reach = 4.0 * r * r + 2.0;
    double y = y0;
    for (bool overlapped = true; overlapped;) {
        overlapped = false;
        for (const QPointF &centre : placed) {
            const double dx = centre.x() - x;
            const double dy = centre.y() - y;
            if (dx * dx + dy * dy < reach) {
                overlapped = true;
                y += step;
                if (y > upper) {
                    return upper;
                }
                if (y < lower) {
                    return lower;
                }
            }
        }
    }
    return y;
}
