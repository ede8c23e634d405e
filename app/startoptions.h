#pragma once

// The command line: tessaro [--server HOST[:PORT]] [--data-dir DIR] [--settings FILE]
//                          [--form-factor desktop|phone] [--lang en|vi]

#include "platform/formfactor.h"

#include <QString>
#include <QStringList>

#include <optional>

struct StartOptions {
    QString server;       // empty: the configured data host
    QString dataDir;      // empty: the documents folder's "Tessaro"
    QString settingsFile; // empty: the platform's preference store
    FormFactor formFactor = FormFactor::Desktop;
    QString language; // empty: from the system locale
};

struct StartOptionsResult {
    std::optional<StartOptions> options; // set when the program should run
    QString message;                     // usage, version or the error, for the terminal
    int exitCode = 0;                    // when options is empty: 0 for --help/--version, 2 for an error
};

StartOptionsResult parseStartOptions(const QStringList &arguments);

// HOST or HOST:PORT with a plain host name or IPv4 address and a port 1..65535.
bool isValidServer(const QString &server);

// The options this process was started with.
const StartOptions &startOptions();
void setStartOptions(const StartOptions &options);
