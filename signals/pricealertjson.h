#pragma once

// One price alert as an object of the alert file. The file is the user's too (backed up, edited by
// hand, handed over), so reading checks every key and names the first one that is wrong.

#include "signals/pricealert.h"

#include <nlohmann/json.hpp>

#include <optional>

// The alert an object describes, or no value with the reason in error. Required: "symbol",
// "condition", "price" (or "drawing"), "mode", "enabled", "created"; optional: "id", "tf", "note",
// "expires".
std::optional<PriceAlert> alertFromJson(const nlohmann::json &object, QString &error);

nlohmann::ordered_json alertToJson(const PriceAlert &alert);

// Date and time as the file writes them (ISO 8601 with the offset), and read back.
std::string isoText(const QDateTime &time);
QDateTime fromIsoText(const nlohmann::json &value);
