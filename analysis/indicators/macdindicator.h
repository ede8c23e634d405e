#pragma once

#include "analysis/indicator.h"

// "MACD": the fast minus the slow exponential average of the closes (a histogram), and its
// exponential average over mPeriod bars (the signal line).
//
// Warm-up: mMACD is filled from slot 0 (0.0 up to the fast period, the fast average alone up to
// the slow period, a true MACD from the slow period on); the signal is seeded at slot mPeriod.
// The panel paints neither before they have settled (panelLines).
class MACDIndicator : public Indicator {
public:
    MACDIndicator();

    int mFastPeriod = 12;
    int mSlowPeriod = 26;
    QRgb mMACDColor = 0xFFC0C0C0;
    QRgb mSignalColor = 0xFFFF0000;
    Series mMACD;
    Series mSignal;
    Series mSlowEMA;
    Series mFastEMA;

    bool updateData() override;
    void resetData() override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    // The slots, counted from the histogram's first settled one, until the signal of this period
    // no longer shows the warm-up it was seeded with.
    [[nodiscard]] static size_t signalWarmUp(int period);

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("MACD"), &mMACD},
                {QStringLiteral("signal"), &mSignal},
                {QStringLiteral("slow EMA"), &mSlowEMA},
                {QStringLiteral("fast EMA"), &mFastEMA}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;
};
