#pragma once

#include "analysis/indicator.h"
#include "analysis/indicators/maindicator.h"

#include <memory>
#include <span>

// "Standard Deviation": twice the population deviation of the last mPeriod closes about their
// mean, in a panel of its own.
class STDIndicator : public Indicator {
public:
    STDIndicator();

    Series mValues;
    std::unique_ptr<MAIndicator> mMA; // the mean, with the same period

    bool updateData() override;
    void resetData() override;
    bool setPeriod(int period) override;
    void setSymbol(Symbol *symbol) override;
    void setSymTF(SymTF *symTF) override;

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues}, {QStringLiteral("mean"), &mMA->mValues}};
    }

private:
    // Fills mValues from slot start on; the means are filled up to the last bar.
    void fillDeviations(std::span<const double> closes, size_t start);
};
