/*
 * Helpers over an owned indicator list: lookup by display name, and resetting or updating each
 * indicator in list order.
 */
#include "indicatorlist.h"

// The pointer is non-owning; the list's unique_ptr still holds the indicator.
SymbolIndicator *findIndicator(const IndicatorList &indicators, const QString &displayName) {
    for (const auto &indicator : indicators) {
        if (indicator->displayName() == displayName) {
            return indicator.get();
        }
    }
    return nullptr;
}

void resetIndicators(const IndicatorList &indicators) {
    for (const auto &indicator : indicators) {
        indicator->reset();
    }
}

void updateIndicators(const IndicatorList &indicators) {
    for (const auto &indicator : indicators) {
        indicator->update();
    }
}
