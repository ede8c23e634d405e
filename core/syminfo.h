#pragma once

// The symbol info file "syminfo" (downloaded, so outside input): one UTF-8 line per instrument,
// fields separated by ',': name, description and three more. A description may hold one comma; such
// a line has six fields, and the description is its two parts without the comma. The history
// loader and the symbol lists read lines through this one reader.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The fields of one line, with the two halves of a six-field line's description joined.
QStringList symInfoFields(const QString &line);

// The four info fields (trimmed) of name's line, read from the device's current position: the
// first line of exactly five fields whose first is name; no value when there is none.
std::optional<std::array<QString, 4>> findSymInfo(QIODevice &file, const QString &name);
