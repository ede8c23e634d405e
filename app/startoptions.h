#pragma once

// The command line: tessaro [--server HOST[:PORT] | --demo [--demo-clock real|TIME]] [--data-dir DIR]
//                          [--settings FILE] [--form-factor desktop|phone] [--lang en|vi]
//                          [--instance-port PORT]
// or, to paint one chart into a PNG and exit:
//                   tessaro --export-chart SYMBOL --tf CODE --out FILE.png [--size WxH]
//                          [--data-dir DIR] [--indicators NAME,NAME...] [--patterns all]
//                          [--crosshair X,Y] [--theme light|dark]

#include "app/instanceguard.h"
#include "platform/formfactor.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// What the export command paints. The timeframe and size are checked when it runs (a bad one
// exits with 1); the parser checks only the form of the command (2).
struct ChartExport {
    QString symbol;
    QString tf;
    QString out;
    QString size = QStringLiteral("1200x700");
    QStringList indicators; // display names; none given: the symbol's default choice
    bool allPatterns = false;
    bool drawings = true; // the symbol's drawings are painted unless --no-drawings
    std::optional<QPointF> crosshair;
    // One window's stored settings (its JSON text): the chart that window shows; the flags given
    // beside it override its values, and an empty symbol takes the file's.
    QString settingFile;
    bool sizeGiven = false; // without --size a window's setting gives its body's size
    bool dark = false;      // --theme dark: the dark theme's chart colours
};

struct StartOptions {
    QString server;       // empty: the configured data host
    QString dataDir;      // empty: the documents folder's "Tessaro"
    QString settingsFile; // empty: the platform's preference store
    FormFactor formFactor = FormFactor::Desktop;
    QString language;                       // empty: from the system locale
    bool demo = false;                      // start the development server beside the program and use it
    QString demoClock;                      // its market clock: empty inside a session, "real", or a time
    std::optional<ChartExport> exportChart; // set: paint one chart and exit, with no window
    // Copies that guard different ports do not see each other: tests run beside the user's copy.
    quint16 instancePort = INSTANCE_GUARD_PORT;
};

struct StartOptionsResult {
    std::optional<StartOptions> options; // set when the program should run
    QString message;                     // usage, version or the error, for the terminal
    int exitCode = 0;                    // when options is empty: 0 for --help/--version, 2 for an error
};

StartOptionsResult parseStartOptions(const QStringList &arguments);

// "tessaro", the version and the commit built, as --version prints them.
QString versionText();

// HOST or HOST:PORT as normalizedServer (app/serverchoice.h) takes it.
bool isValidServer(const QString &server);

// The options this process was started with.
const StartOptions &startOptions();
void setStartOptions(const StartOptions &options);
