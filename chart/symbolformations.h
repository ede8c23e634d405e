#pragma once

// The dashboard's formations text of a symbol (the patterns it found), which the watchlist shows
// under each entry. The signals layer installs the reader; it answers no value while no dashboard
// has arrived, which the watchlist shows apart from a dashboard that found nothing.

#include <QString>

#include <functional>
#include <optional>

using FormationsReader = std::function<std::optional<QString>(const QString &name)>;

// An empty reader removes the installed one.
void installFormationsReader(FormationsReader reader);

// The formations text of the symbol; no value without a reader or a dashboard.
std::optional<QString> symbolFormations(const QString &name);
