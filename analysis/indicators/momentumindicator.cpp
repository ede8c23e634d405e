#include "momentumindicator.h"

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

QString MomentumIndicator::getFullName() const {
    return QStringLiteral("Momentum(%1)").arg(mPeriod);
}
