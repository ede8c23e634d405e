#pragma once

// Symbol names reach us from servers, push messages and typing; every file path built from one
// goes through here so that no name can address a file outside the app folder.

#include <QString>
#include <QStringView>

#include <optional>

// False for a name that is empty, starts with '.', or holds '/', '\\', "..", NUL or a control
// character.
bool isSafeFileName(QStringView name);

// The path of the file name + suffix in the app folder, or no value (with a logged error) when the
// name is refused or the app folder is not known yet.
std::optional<QString> symbolFilePath(const QString &name, QStringView suffix = {});
