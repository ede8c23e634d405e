/*
 * Looks a code up by its position in TF_CODES; the match is exact, so "h1" gives no value.
 */
#include "timeframe.h"

#include <QLatin1StringView>

std::optional<int> getTF(QStringView code) {
    for (size_t i = 0; i < TF_CODES.size(); ++i) {
        if (code == QLatin1StringView(TF_CODES[i])) {
            return TF_MINUTES[i];
        }
    }
    return std::nullopt;
}
