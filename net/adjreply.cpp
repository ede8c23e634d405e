#include "adjreply.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace {

constexpr qsizetype MIN_RECORD_LENGTH = 9;

} // namespace

std::optional<QStringList> newAdjLines(const QByteArray &body, const QStringList &stored) {
    const nlohmann::json text = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (text.is_discarded() || !text.is_string()) {
        return std::nullopt;
    }
    // A set, not list look-ups: a long reply must not cost the square of its lines.
    QSet<QString> seen(stored.begin(), stored.end());
    QStringList fresh;
    for (const QString &line : QString::fromStdString(text.get<std::string>()).split(QLatin1Char('\n'))) {
        if (line.size() >= MIN_RECORD_LENGTH && !seen.contains(line)) {
            seen.insert(line);
            fresh << line;
        }
    }
    return fresh;
}
