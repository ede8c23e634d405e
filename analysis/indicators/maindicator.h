#pragma once

#include "analysis/indicator.h"

// "Moving Average": the simple average of the last mPeriod closes.
class MAIndicator : public Indicator {
public:
    MAIndicator();

    Series mValues;

    bool updateData() override;

    void resetData() override { mValues.clear(); }

    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues}};
    }

    // The level finder reads the hourly average's last value.
    [[nodiscard]] const std::vector<double> *valueSeries() const override { return &mValues; }
};
