#pragma once

#include "analysis/indicator.h"
#include "analysis/indicators/atrindicator.h"

#include <memory>

// "Trend": a trailing line 1.8 smoothed ATRs below the bar midpoint while the price holds above
// it (support) and as far above it while the price holds below (resistance). It only ratchets in
// the trend's direction and jumps to the other band when a close crosses it. Candlestick patterns
// and the level finder read it as the trend reference.
//
// Warm-up: slots 0 ... ATR period - 1 (19) stay empty; slot 20 sees no previous value and starts
// as support (the lower band).
class STIndicator : public Indicator {
public:
    STIndicator();

    QRgb mDownColor = 0xFFF44336;
    Series mValues;
    std::unique_ptr<ATRIndicator> mATR; // never shown; its smoothed series sets the band width

    bool updateData() override;
    void resetData() override;
    void setSymbol(Symbol *symbol) override;
    void setSymTF(SymTF *symTF) override;
    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues},
                {QStringLiteral("ATR"), &mATR->mValues},
                {QStringLiteral("ATR smoothed"), &mATR->mSmoothed}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

    [[nodiscard]] const std::vector<double> *valueSeries() const override { return &mValues; }

protected:
    ParamTarget paramTarget(int index) override;

private:
    [[nodiscard]] double lineAt(const std::vector<Bar> &bars, size_t i) const;
};
