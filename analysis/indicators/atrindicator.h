#pragma once

#include "analysis/indicator.h"

// "Average True Range": Wilder's smoothing of the true range, seeded with the first bar's range,
// and its 3-bar average, which the panel shows. "Trend" and "Average Directional Index" own one as
// their volatility measure and drive it through forceUpdate, whether or not it is enabled.
//
// Warm-up: mValues is filled from slot 0, mSmoothed from slot 2, once 1 < period < bar count.
class ATRIndicator : public Indicator {
public:
    ATRIndicator();

    Series mValues;
    Series mSmoothed;

    bool updateData() override;

    // Computes regardless of mEnabled; false when there was nothing to compute or the update failed.
    bool forceUpdate();

    void resetData() override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues}, {QStringLiteral("smoothed"), &mSmoothed}};
    }
};
