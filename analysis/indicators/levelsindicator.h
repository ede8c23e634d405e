#pragma once

#include "analysis/indicator.h"

#include <vector>

// "Support/ Resistance": a few price levels marked at the right edge of the price area, taken
// from the "Trend" lines of the chart's timeframe and its neighbours by the symbol's level finder
// (analysis/symlevels.h).
class LevelsIndicator : public Indicator {
public:
    LevelsIndicator();

    std::vector<double> mLevels; // level prices of the chart's current timeframe

    bool updateData() override;

    void resetData() override { mLevels.clear(); }

    // The range of the levels; with none, the last one-minute close for both ends. Only while the
    // chart follows the latest bar: otherwise nothing (NO_RANGE).
    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;
};
