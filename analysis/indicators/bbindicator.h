#pragma once

#include "analysis/indicator.h"
#include "analysis/indicators/stdindicator.h"

#include <memory>

// "Bollinger Band": the mean of the closes with bands at plus and minus the "Standard Deviation"
// value (already two deviations wide).
class BBIndicator : public Indicator {
public:
    BBIndicator();

    std::unique_ptr<STDIndicator> mSTD; // a separate object from the symbol's own "Standard Deviation"

    bool updateData() override;

    void resetData() override { mSTD->resetData(); }

    bool setPeriod(int period) override;
    void setSymbol(Symbol *symbol) override;
    void setSymTF(SymTF *symTF) override;
    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return mSTD->namedSeries();
    }

    // The middle line and the band half-width of bar i, when both are computed.
    [[nodiscard]] std::optional<std::pair<double, double>> band(size_t i) const;
};
