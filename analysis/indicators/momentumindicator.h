#pragma once

#include "analysis/indicator.h"

#include <optional>

// "Momentum": the close as a percentage of the close mPeriod bars earlier. It keeps no series:
// the panel asks for the value of each visible bar while painting.
//
// Warm-up: bar mPeriod is the first with a value.
class MomentumIndicator : public Indicator {
public:
    MomentumIndicator();

    // Nothing to keep up to date; false when disabled or without bars.
    bool updateData() override;

    // Stores the period only: there is nothing to recompute.
    bool setPeriod(int period) override;

    // The value of bar c, or none for the first mPeriod bars (and a bar past the end).
    [[nodiscard]] std::optional<double> valueOf(size_t c) const;

    // The values of bars first ... end - 1 into the same slots of values (empty where valueOf gives
    // none), reading the bar list once rather than looking it up for every bar.
    void fillValues(Series &values, size_t first, size_t end) const;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] QString getFullName() const override;
};
