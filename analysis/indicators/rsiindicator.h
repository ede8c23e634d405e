#pragma once

#include "analysis/indicator.h"

// "Relative Strength Index" over the moves within each bar (open to close). Each value blends the
// up and down sums of the window ending at its bar with those of the window one bar earlier
// (weights 1 and period - 1); a bar pair without any down move copies the previous value.
//
// Warm-up: the first filled slot is period - 1 (later when the bars start without down moves).
class RSIIndicator : public Indicator {
public:
    RSIIndicator();

    Series mValues;

    bool updateData() override;

    void resetData() override { mValues.clear(); }

    [[nodiscard]] bool usePriceWindow() const override { return false; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<PanelLine> panelLines() const override;

    [[nodiscard]] QString getFullName() const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues}};
    }

private:
    // Fills mValues from slot start on.
    void fillValues(const std::vector<Bar> &bars, size_t start);
};
