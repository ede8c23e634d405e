#pragma once

#include "analysis/indicator.h"

// "Commodity Channel Index": how far the typical price lies from its mPeriod-bar average, in units
// of 0.015 times the mean absolute deviation from that average. The panel shows its 3-bar average,
// mSmoothed. A window without any deviation copies the previous value.
//
// Warm-up: mValues, mMeanDev and mTypicalMA are filled from slot period - 1 (mValues holds 0.0
// before it, or longer when the first windows have no deviation); mSmoothed from slot 2.
class CCIIndicator : public Indicator {
public:
    CCIIndicator();

    Series mValues;
    Series mSmoothed;
    Series mMeanDev;
    Series mTypicalMA;

    bool updateData() override;
    void resetData() override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues},
                {QStringLiteral("smoothed"), &mSmoothed},
                {QStringLiteral("mean deviation"), &mMeanDev},
                {QStringLiteral("typical average"), &mTypicalMA}};
    }
};
