#pragma once

// One line of the symbol info file: name, description and three more fields, separated by ",".
// A line of six fields has a comma inside its description; the two parts form the description
// without it. The history loader and the symbol lists read lines through this one reader.

#include <QString>
#include <QStringList>

QStringList symInfoFields(const QString &line);
