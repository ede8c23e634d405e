// The price alert file is the user's to edit: every entry of any text goes through the reader. An
// alert read has a safe symbol name, a positive finite price or a drawing, and writes an object that
// reads back as the same alert.

#include "core/symbolfile.h"
#include "signals/pricealertjson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(PriceAlert alert) {
    if (!isSymbolFileName(alert.mSymbol) ||
        (!alert.isLineAlert() && !(alert.mPrice > 0 && std::isfinite(alert.mPrice)))) {
        std::abort();
    }
    alert.mId = std::max(alert.mId, 1);
    QString error;
    const auto again = alertFromJson(nlohmann::json::parse(alertToJson(alert).dump()), error);
    if (!again || again->mSymbol != alert.mSymbol || again->mCondition != alert.mCondition ||
        again->mMode != alert.mMode || again->mEnabled != alert.mEnabled || again->mTf != alert.mTf ||
        again->mNote != alert.mNote || again->mDrawing != alert.mDrawing ||
        (!alert.isLineAlert() && again->mPrice != alert.mPrice)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("alerts") || !json["alerts"].is_array()) {
        return 0;
    }
    for (const nlohmann::json &entry : json["alerts"]) {
        QString error;
        if (const auto alert = alertFromJson(entry, error)) {
            check(*alert);
        } else if (error.isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
