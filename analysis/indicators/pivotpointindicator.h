#pragma once

#include "analysis/indicator.h"
#include "analysis/pivot.h"

// "Pivot Point": marks pivot lows and highs on the price bars. It keeps no series; the bar painter
// asks pivot() for each visible bar while the indicator is enabled. mPeriod is the half-width.
//
// It is an overlay that adds nothing to the price range: a panel of its own would show only a
// frame and a caption.
class PivotPointIndicator : public Indicator {
public:
    PivotPointIndicator();

    // Nothing to compute ahead of painting: true while enabled and there are bars.
    bool updateData() override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

    // The pivot at bar index of getBars(), if any.
    [[nodiscard]] std::optional<Pivot> pivot(size_t index) const;

protected:
    ParamTarget paramTarget(int index) override;
};
