#pragma once

// Symbol names reach us from servers, push messages and typing; every file path built from one
// goes through here, so that no name can address a file outside the app folder, nor another file in
// it: the app's own files (core/appfiles.h) and the files of other symbols share the folder.

#include <QString>
#include <QStringView>

#include <optional>

// False for a name that is empty, starts with '.', ends with '.' or ' ', holds '/', '\\', "..",
// NUL, a control character or a character Windows refuses in a file name (< > : " | ? *), or is a
// device name of Windows (CON, NUL, COM1, ... also with an extension); compared in any case.
bool isSafeFileName(QStringView name);

// True for one of the app's own files, or a file whose name begins with the part before the first
// '.' of one of them and a '.' (its compressed copy, a rotated log, a temporary copy); any case,
// since the folder may live on a file system that ignores case.
bool isAppFileName(QStringView name);

// No symbol's name is longer: the live frames carry none longer, and a longer one from a file or a
// reply would only be requested and logged at its full length.
inline constexpr qsizetype MAX_SYMBOL_NAME_LENGTH = 32;

// Whether a symbol's history files may be named after name: a safe file name of at most
// MAX_SYMBOL_NAME_LENGTH characters that is not an app file and holds none of the suffixes the app
// adds to a symbol's name (".m15", ".bad", ".adj", ".gz", ".drw") after its first part, so that it names no
// other symbol's file either.
bool isSymbolFileName(QStringView name);

// The path of the file name + suffix in the app folder, or no value (with a logged error) when the
// name cannot be a symbol's or the app folder is not known yet.
std::optional<QString> symbolFilePath(const QString &name, const QString &suffix = {});

// The path of one of the app's own files, or no value (with a logged error) when fileName is not
// one of them or the app folder is not known yet.
std::optional<QString> appFilePath(const QString &fileName);
