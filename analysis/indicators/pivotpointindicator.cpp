#include "pivotpointindicator.h"

#include <array>

namespace {
constexpr std::array<ParamSpec, 1> PARAMS{{
    {ParamKind::Integer, "Period", ParamChange::StoreOnly},
}};
} // namespace

PivotPointIndicator::PivotPointIndicator()
    : Indicator(QStringLiteral("Pivot Point")) {
    mPeriod = 10;
    mWrongTypeLog = WrongTypeLog::Error;
}

bool PivotPointIndicator::updateData() {
    return mEnabled && !getBars().empty();
}

QString PivotPointIndicator::getFullName() const {
    return QStringLiteral("Pivot Point(%1)").arg(mPeriod);
}

std::span<const ParamSpec> PivotPointIndicator::paramSpecs() const {
    return PARAMS;
}

ParamTarget PivotPointIndicator::paramTarget(int /*index*/) {
    return &mPeriod;
}

std::optional<Pivot> PivotPointIndicator::pivot(size_t index) const {
    return pivotAt(getBars(), mPeriod, index);
}
