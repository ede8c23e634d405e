#pragma once

// The dashboard's formations text of a symbol (the patterns it found), which the watchlist shows
// under each entry. The dashboard installs its reader when it is built; until then there is none.

#include <QString>

#include <functional>
#include <optional>

using FormationsReader = std::function<QString(const QString &name)>;

// An empty reader removes the installed one.
void installFormationsReader(FormationsReader reader);

// The formations text of the symbol; no value while no dashboard is installed.
std::optional<QString> symbolFormations(const QString &name);
