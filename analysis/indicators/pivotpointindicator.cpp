#include "pivotpointindicator.h"

#include "analysis/chartpalette.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<ParamSpec, 1> PARAMS{{
    {ParamKind::Integer, "Period", ParamChange::StoreOnly},
}};

// The legend looks this many bars back for the latest pivots.
constexpr size_t PIVOT_LEGEND_REACH = 500;
} // namespace

PivotPointIndicator::PivotPointIndicator()
    : Indicator(QStringLiteral("Pivot Point")) {
    mPeriod = 10;
    mWrongTypeLog = WrongTypeLog::Error;
}

bool PivotPointIndicator::updateData() {
    return mEnabled && !getBars().empty();
}

QString PivotPointIndicator::getFullName() const {
    return QStringLiteral("Pivot Point(%1)").arg(mPeriod);
}

std::span<const ParamSpec> PivotPointIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget PivotPointIndicator::paramTarget(int /*index*/) {
    return &mPeriod;
}

std::optional<Pivot> PivotPointIndicator::pivot(size_t index) const {
    return pivotAt(getBars(), mPeriod, index);
}

// The latest pivot low and high at or before the bar, searched back over a bounded stretch.
std::vector<Indicator::LegendValue> PivotPointIndicator::legendValues(size_t slot) const {
    std::optional<double> low;
    std::optional<double> high;
    const size_t end = std::min(slot + 1, getBars().size());
    const size_t stop = end > PIVOT_LEGEND_REACH ? end - PIVOT_LEGEND_REACH : 0;
    for (size_t index = end; index > stop && !(low && high); --index) {
        const std::optional<Pivot> found = pivot(index - 1);
        if (found && found->kind == PivotKind::Low && !low) {
            low = found->price;
        } else if (found && found->kind == PivotKind::High && !high) {
            high = found->price;
        }
    }
    // In the colours of the prices the chart writes at the pivots.
    const ChartPalette &palette = chartPalette();
    return {{QStringLiteral("low"), low, palette.mPivotLow}, {QStringLiteral("high"), high, palette.mPivotHigh}};
}
