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
    const std::span<const double> closes = getCloses();
    if (mPeriod < 1 || c >= closes.size() || c < static_cast<size_t>(mPeriod)) {
        return std::nullopt;
    }
    const double earlier = closes[c - static_cast<size_t>(mPeriod)];
    if (earlier == 0.0) {
        // A zero close has no percentage; a value must never be NaN or infinite.
        return std::nullopt;
    }
    return closes[c] / earlier * 100.0;
}

void MomentumIndicator::fillValues(Series &values, size_t first, size_t end) const {
    const std::span<const double> closes = getCloses();
    end = std::min({end, closes.size(), values.size()});
    const size_t period = mPeriod < 1 ? closes.size() : static_cast<size_t>(mPeriod);
    size_t c = first;
    for (; c < end && c < period; ++c) {
        values[c] = EMPTY_SLOT;
    }
    for (; c < end; ++c) {
        const double earlier = closes[c - period];
        // A zero close has no percentage; a value must never be NaN or infinite.
        values[c] = earlier == 0.0 ? EMPTY_SLOT : closes[c] / earlier * 100.0;
    }
}

QString MomentumIndicator::getFullName() const {
    return QStringLiteral("Momentum(%1)").arg(mPeriod);
}
