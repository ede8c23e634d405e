#pragma once

#include "analysis/indicator.h"

// "Ichimoku": the midpoints of the highest high and the lowest low over three periods (tenkan,
// kijun, senkou B). The painter derives the cloud and the chikou span from them and the closes,
// displaced by the kijun period.
//
// Warm-up: slot 0 is never written; slots 1 ... period - 2 of each line hold 0.0, the first real
// midpoint is at slot period - 1.
class IchimokuIndicator : public Indicator {
public:
    IchimokuIndicator();

    int mTenkanPeriod = 9;
    int mKijunPeriod = 26; // also the displacement of the cloud and the chikou span
    int mSenkouBPeriod = 52;
    QRgb mTenkanColor = 0xFFFF8C00;
    QRgb mKijunColor = 0xFF0000FF;
    QRgb mChikouColor = 0xFF00FF00;
    QRgb mUpKumoColor = 0xFFF4A460;
    QRgb mDownKumoColor = 0xFFD8BFD8;
    Series mTenkan;
    Series mKijun;
    Series mSenkouB;

    bool updateData() override;
    void resetData() override;
    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("tenkan"), &mTenkan},
                {QStringLiteral("kijun"), &mKijun},
                {QStringLiteral("senkou B"), &mSenkouB}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;

private:
    // Fills the cloud between spans A and B over the visible bars, piece by piece between crossings.
    void paintCloud(QPainter &canvas, const VisibleBars &shown, const ValueScale &scale) const;
};
