#pragma once

// Reading fields of untrusted JSON: a field of the wrong type reads as missing, never throws.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// An integer field, also when it was sent as a text of digits.
std::optional<int64_t> intField(const nlohmann::json &object, const char *key);

// A text field (an integer field reads as its digits).
std::optional<QString> textField(const nlohmann::json &object, const char *key);

// The keys of an object, for the request log.
QString keyList(const nlohmann::json &object);
