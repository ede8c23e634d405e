#include "momentumindicator.h"

#include <algorithm>

MomentumIndicator::MomentumIndicator()
    : Indicator(QStringLiteral("Momentum")) {
    mColor = 0xFF40C4FF;
}

bool MomentumIndicator::updateData() {
    return mEnabled && !getBars().empty();
}

bool MomentumIndicator::setPeriod(int period) {
    mPeriod = period;
    return false;
}

std::optional<double> MomentumIndicator::valueOf(size_t c) const {
    const std::vector<Bar> &bars = getBars();
    if (mPeriod < 1 || c >= bars.size() || c < static_cast<size_t>(mPeriod)) {
        return std::nullopt;
    }
    const double earlier = bars[c - static_cast<size_t>(mPeriod)].mClose;
    if (earlier == 0.0) {
        // A zero close has no percentage; a value must never be NaN or infinite.
        return std::nullopt;
    }
    return bars[c].mClose / earlier * 100.0;
}

void MomentumIndicator::fillValues(Series &values, size_t first, size_t end) const {
    const std::vector<Bar> &bars = getBars();
    end = std::min({end, bars.size(), values.size()});
    const size_t period = mPeriod < 1 ? bars.size() : static_cast<size_t>(mPeriod);
    size_t c = first;
    for (; c < end && c < period; ++c) {
        values[c] = EMPTY_SLOT;
    }
    for (; c < end; ++c) {
        const double earlier = bars[c - period].mClose;
        // A zero close has no percentage; a value must never be NaN or infinite.
        values[c] = earlier == 0.0 ? EMPTY_SLOT : bars[c].mClose / earlier * 100.0;
    }
}

QString MomentumIndicator::getFullName() const {
    return QStringLiteral("Momentum(%1)").arg(mPeriod);
}
