/*
 * Declares "Envelopes", which owns a moving-average indicator. The data calls pass through to that
 * average, while this class adds only the percentage width and the colour of the outer lines.
 */
#pragma once

#include "analysis/indicator.h"
#include "analysis/indicators/maindicator.h"

#include <memory>

// "Envelopes": lines mDeviation percent above and below a moving average of the closes.
class EnvelopesIndicator : public Indicator {
public:
    EnvelopesIndicator();

    // Percent of the middle value on each side; for example, 0.5 with a middle of 200 gives an
    // offset of 1.
    double mDeviation = 0.5; // percent
    std::unique_ptr<MAIndicator> mMAIdc;

    bool updateData() override;

    // Clearing the inner average clears everything the envelopes draw, since they hold no series
    // of their own.
    void resetData() override { mMAIdc->resetData(); }

    // Only the inner average's period changes here; this indicator's own mPeriod is left as it is.
    bool setPeriod(int period) override { return mMAIdc->setPeriod(period); }

    void setSymbol(Symbol *symbol) override;
    void setSymTF(SymTF *symTF) override;
    [[nodiscard]] std::pair<double, double> getMinMax(int first, int count) const override;

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return mMAIdc->namedSeries();
    }

protected:
    ParamTarget paramTarget(int index) override;
};
