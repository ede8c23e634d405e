/*
 * Reads typed values out of parsed JSON objects without ever throwing: each reader first checks
 * that it has an object holding the key, then accepts only the value types it can convert, and
 * reports anything else as an empty optional.
 */
#include "jsonfields.h"

#include <QStringList>

std::optional<int64_t> intField(const nlohmann::json &object, const char *key) {
    if (!object.is_object() || !object.contains(key)) {
        return std::nullopt;
    }
    const nlohmann::json &value = object[key];
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_string()) {
        bool ok = false;
        // The text is trimmed first, so " 42 " reads as 42; a fraction, a sign-less blank or a
        // number beyond qlonglong fails toLongLong and reads as missing.
        const qlonglong n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? std::optional<int64_t>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> textField(const nlohmann::json &object, const char *key) {
    if (!object.is_object() || !object.contains(key)) {
        return std::nullopt;
    }
    const nlohmann::json &value = object[key];
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_number_integer()) {
        return QString::number(value.get<int64_t>());
    }
    return std::nullopt;
}

// Anything that is not an object yields "[]", so the log line always has a bracketed list, and
// values never appear in it.
QString keyList(const nlohmann::json &object) {
    QStringList keys;
    if (object.is_object()) {
        for (const auto &item : object.items()) {
            keys << QString::fromStdString(item.key());
        }
    }
    return QLatin1Char('[') + keys.join(QLatin1Char(',')) + QLatin1Char(']');
}
