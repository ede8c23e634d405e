#pragma once

// How an alert names the drawing it follows: the drawing's id as text ("7"). Header-only, so the
// alert file's parser needs nothing of the chart's code.

#include <QString>

#include <cstdint>
#include <optional>

inline QString drawingRef(uint64_t id) {
    return QString::number(id);
}

// No value for a text that is no id.
inline std::optional<uint64_t> drawingIdOf(const QString &ref) {
    bool ok = false;
    const uint64_t id = ref.toULongLong(&ok);
    return ok && id > 0 ? std::optional<uint64_t>(id) : std::nullopt;
}
