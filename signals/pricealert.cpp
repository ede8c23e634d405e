/*
 * Converts the alert enums and timeframe minutes to and from their text names by looking them up
 * in fixed tables.
 */
#include "signals/pricealert.h"

#include "core/timeframe.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<AlertCondition, const char *>, 5> CONDITION_NAMES{{
    {AlertCondition::Crosses, "crosses"},
    {AlertCondition::CrossesUp, "crosses_up"},
    {AlertCondition::CrossesDown, "crosses_down"},
    {AlertCondition::Above, "above"},
    {AlertCondition::Below, "below"},
}};

} // namespace

QString conditionName(AlertCondition condition) {
    for (const auto &[value, name] : CONDITION_NAMES) {
        if (value == condition) {
            return QString::fromLatin1(name);
        }
    }
    // A condition not in the table gives an empty name.
    return {};
}

std::optional<AlertCondition> conditionFromName(const QString &name) {
    for (const auto &[value, text] : CONDITION_NAMES) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    // Matching is exact and case-sensitive; any other text gives no value.
    return std::nullopt;
}

QString modeName(AlertMode mode) {
    // Any mode other than Once is written as "every".
    return mode == AlertMode::Once ? QStringLiteral("once") : QStringLiteral("every");
}

std::optional<AlertMode> modeFromName(const QString &name) {
    if (name == u"once") {
        return AlertMode::Once;
    }
    if (name == u"every") {
        return AlertMode::Every;
    }
    return std::nullopt;
}

QString timeframeCode(int minutes) {
    // TF_MINUTES and TF_CODES are read at the same index.
    for (size_t i = 0; i < TF_MINUTES.size(); ++i) {
        if (TF_MINUTES[i] == minutes) {
            return QString::fromLatin1(TF_CODES[i]);
        }
    }
    // Minutes not in TF_MINUTES fall back to "m1", so reading it back gives 1 minute, not the
    // stored value.
    return QStringLiteral("m1");
}
