#pragma once

#include "analysis/indicator.h"

// "Parabolic SAR": a stop that trails the price and accelerates towards the extreme point of the
// running trend, flipping sides when the price crosses it.
//
// Warm-up: slot 0 holds the first bar's low (the trend starts up when the bar closes above its
// open) or its high (down otherwise); every later slot is filled.
//
// The running state (extreme point, acceleration factor, last SAR) is that of the last computed
// slot. An update recomputes the last stored slot (its bar may have changed) from the state kept
// from before that slot, so that a series updated tick by tick equals one computed from the first
// bar; a reset, and with it any change of step or maximum, starts over from the first bar.
class ParabolicSARIndicator : public Indicator {
public:
    ParabolicSARIndicator();

    double mStep = 0.02;
    double mMaximum = 0.2;
    double mExtreme = 0.0; // extreme point of the running trend
    double mAF = 0.02;     // acceleration factor
    double mSAR = 0.0;     // the last SAR computed, from which the next slot steps
    Series mValues;

    bool updateData() override;

    // Empties the series; the running state is set again by the next fresh start.
    void resetData() override { mValues.clear(); }

    [[nodiscard]] bool usePriceWindow() const override { return true; }

    void draw(QPainter &canvas, const QRectF &rect, int count, double fMin = NO_RANGE.first,
              double fMax = NO_RANGE.second) override;

    [[nodiscard]] std::vector<LegendValue> legendValues(size_t slot) const override;

    [[nodiscard]] std::vector<std::pair<QString, const Series *>> namedSeries() const override {
        return {{QStringLiteral("values"), &mValues}};
    }

    [[nodiscard]] std::span<const ParamSpec> paramSpecs() const override;

protected:
    ParamTarget paramTarget(int index) override;

private:
    struct State {
        double extreme = 0.0;
        double af = 0.0;
        double sar = 0.0;
    };

    void startFresh(const Bar &first);
    [[nodiscard]] double step(State &state, const Bar &p, const Bar &c) const;

    State mBeforeLast; // the running state before the last stored slot was computed
};
