/*
 * Keeps one installed reader in a static and forwards every lookup to it; without a reader, or
 * when the reader throws (logged), the answer is no value.
 */
#include "symbolformations.h"

#include "core/logging.h"

namespace {

FormationsReader &reader() {
    static FormationsReader installed;
    return installed;
}

} // namespace

void installFormationsReader(FormationsReader replacement) {
    reader() = std::move(replacement);
}

std::optional<QString> symbolFormations(const QString &name) {
    if (!reader()) {
        return std::nullopt;
    }
    try {
        return reader()(name);
    } catch (const std::exception &error) {
        spdlog::error("formations of {}: {}", name, error.what());
        return std::nullopt;
    }
}
