// The legend half of Indicator: the values a panel's caption, the price area's legend lines and
// the data window show at one bar.

#include "indicator.h"

#include <algorithm>

std::optional<double> Indicator::settledAt(const Series &series, size_t from, size_t slot) {
    if (slot < from || slot >= series.size() || !hasValue(series[slot])) {
        return std::nullopt;
    }
    return series[slot];
}

std::vector<Indicator::LegendValue> Indicator::legendValues(size_t slot) const {
    const std::vector<PanelLine> lines = panelLines();
    const std::vector<std::pair<QString, const Series *>> named = namedSeries();
    std::vector<LegendValue> values;
    for (const PanelLine &line : lines) {
        QString label;
        if (lines.size() > 1) {
            const auto found = std::find_if(named.begin(), named.end(),
                                            [&line](const auto &entry) { return entry.second == line.series; });
            label = found != named.end() ? found->first : QString();
        }
        values.push_back({label, settledAt(*line.series, line.from, slot), line.colour});
    }
    return values;
}
