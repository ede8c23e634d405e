#pragma once

#include "analysis/indicator.h"

// %K and %D of the stochastic oscillator: the raw value places each close within the high-low
// range of the last kPeriod bars (0 to 100), %K is its dPeriod-bar average and %D the dPeriod-bar
// average of %K. The series continue from where the last call stopped, which makes raw values only
// for the windows of the %K slots it computes: an update costs the same however long the series.
// Fewer bars than kPeriod leave both series at kPeriod empty slots.
//
// Warm-up: slots 0 to kPeriod - 1 of %K hold 0.0 (the raw values there count as 0.0); the first
// real %K value is at slot kPeriod.
void StochOsc(const std::vector<Bar> &bars, Series &k, Series &d, int kPeriod, int dPeriod);

// "Stochastic Oscillator": StochOsc over the bars with its own K and D periods; mPeriod has no
// effect.
class StochOscIndicator : public Indicator {
public:
    StochOscIndicator();

    QRgb mSignalColor = 0xFF7C4DFF;
    int mKPeriod = 10;
    int mDPeriod = 5;
    Series mK;
    Series mD;

    bool updateData() override;
    void resetData() override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("K"), &mK}, {QStringLiteral("D"), &mD}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;
};
