#pragma once

#include "analysis/indicator.h"
#include "analysis/indicators/atrindicator.h"

#include <memory>

// "Average Directional Index": the directional movements up (+DM) and down (-DM), summed over the
// first mPeriod bars and Wilder-smoothed after, as percentages of the inner 3-bar-averaged ATR
// (+DI, -DI); their normalised spread DX, and its Wilder average, the ADX.
//
// Warm-up: every series is filled from slot 0 (0.0 there) once there are two bars. Until the
// inner ATR has values the movements are divided by 1; when it gets its first values the series
// start over, so that a bar-by-bar update gives what a full computation gives.
class ADXIndicator : public Indicator {
public:
    ADXIndicator();

    QRgb mPlusDIColor = 0xFFFF8C00;
    QRgb mMinusDIColor = 0xFFFF0000;
    Series mPlusDM;
    Series mMinusDM;
    Series mPlusDI;
    Series mMinusDI;
    Series mADX;
    std::unique_ptr<ATRIndicator> mATR; // keeps its own period of 20 whatever the ADX period

    bool updateData() override;
    void resetData() override;
    void setSymbol(Symbol *symbol) override;
    void setSymTF(SymTF *symTF) override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("+DM"), &mPlusDM},
                {QStringLiteral("-DM"), &mMinusDM},
                {QStringLiteral("+DI"), &mPlusDI},
                {QStringLiteral("-DI"), &mMinusDI},
                {QStringLiteral("ADX"), &mADX},
                {QStringLiteral("ATR"), &mATR->mValues},
                {QStringLiteral("ATR smoothed"), &mATR->mSmoothed}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;

private:
    void clearOwnSeries();
    void resizeOwnSeries(size_t n);

    // The values of the slot before the one being computed.
    struct Running {
        double plusDM;
        double minusDM;
        double adx;
    };

    void computeSlot(const std::vector<Bar> &bars, size_t i, int period, Running &running);
};
