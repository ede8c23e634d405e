/*
 * Turns the command line into a StartOptions value, or into a message and an exit code for the
 * terminal. It also keeps the accepted options in one process-wide copy. parseStartOptions
 * registers every option and handles a parse error, --help and --version first. It then checks
 * each value in turn and returns at the first failure, with the usage text attached. The demo and
 * export rules depend on other options, so they are checked in helpers after the server value is
 * stored. Until setStartOptions is called, startOptions returns the defaults.
 */
#include "startoptions.h"

#include "app/buildinfo.h"
#include "app/serverchoice.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <variant>

namespace {

StartOptions &currentOptions() {
    // Function-local static: it holds default StartOptions until setStartOptions replaces them.
    static StartOptions options;
    return options;
}

StartOptionsResult failure(const QString &error, const QString &usage) {
    // Exit code 2 marks a usage error; the usage text is printed on the lines after the error.
    return {std::nullopt, error + QLatin1Char('\n') + usage, 2};
}

struct ExportOptions {
    QCommandLineOption exportChart{
        QStringLiteral("export-chart"),
        QStringLiteral("Paint one chart of the symbol's stored history into a PNG and exit."),
        QStringLiteral("SYMBOL")};
    QCommandLineOption tf{QStringLiteral("tf"), QStringLiteral("Timeframe of the exported chart (m1 ... W1)."),
                          QStringLiteral("CODE")};
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("PNG file the chart is written to."),
                           QStringLiteral("FILE.png")};
    QCommandLineOption size{QStringLiteral("size"), QStringLiteral("Size of the exported chart (1200x700)."),
                            QStringLiteral("WxH")};
    QCommandLineOption indicators{QStringLiteral("indicators"),
                                  QStringLiteral("Indicators to show, by name, comma-separated."),
                                  QStringLiteral("NAME,NAME...")};
    QCommandLineOption patterns{QStringLiteral("patterns"), QStringLiteral("all: mark every candlestick pattern."),
                                QStringLiteral("all")};
    QCommandLineOption crosshair{QStringLiteral("crosshair"), QStringLiteral("Crosshair point in the chart."),
                                 QStringLiteral("X,Y")};
    QCommandLineOption setting{QStringLiteral("setting"),
                               QStringLiteral("One chart window's stored settings (JSON): paint what that window "
                                              "shows; the other flags override it, an empty SYMBOL takes its symbol."),
                               QStringLiteral("FILE")};
    QCommandLineOption noDrawings{QStringLiteral("no-drawings"),
                                  QStringLiteral("Leave out the drawings kept with the symbol.")};
    QCommandLineOption theme{QStringLiteral("theme"), QStringLiteral("Colours of the exported chart (light)."),
                             QStringLiteral("light|dark")};

    // One list both registers these options and rejects them when --export-chart is absent, so a
    // new export option must be added here to get either behaviour.
    [[nodiscard]] QList<QCommandLineOption> all() const {
        return {exportChart, tf, out, size, indicators, patterns, crosshair, setting, noDrawings, theme};
    }
};

std::optional<QPointF> parsePoint(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    bool xOk = false;
    bool yOk = false;
    const double x = parts.size() == 2 ? parts[0].trimmed().toDouble(&xOk) : 0.0;
    const double y = parts.size() == 2 ? parts[1].trimmed().toDouble(&yOk) : 0.0;
    if (!xOk || !yOk || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return QPointF(x, y);
}

// 1..65535 in plain digits: port 0 would bind anywhere and guard nothing.
std::optional<quint16> parsePort(const QString &text) {
    // The anchors and the digit limit turn away signs, spaces and letters, so toInt sees only 1 to
    // 5 digits. "65536" still matches the pattern and is stopped by the range check.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const int port = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<quint16>(port);
}

// The export request, or the usage error that the command's form has.
std::variant<std::optional<ChartExport>, QString> parseExport(const QCommandLineParser &parser,
                                                              const ExportOptions &options) {
    // Without --export-chart, every other export option is an error reported under its first name,
    // e.g. "--out belongs to --export-chart". With none of them set, the result is an empty
    // optional rather than an error.
    if (!parser.isSet(options.exportChart)) {
        for (const QCommandLineOption &option : options.all()) {
            if (parser.isSet(option)) {
                return QStringLiteral("--%1 belongs to --export-chart").arg(option.names().constFirst());
            }
        }
        return std::optional<ChartExport>();
    }
    ChartExport request;
    request.symbol = parser.value(options.exportChart).trimmed();
    request.tf = parser.value(options.tf);
    request.out = parser.value(options.out);
    request.settingFile = parser.value(options.setting);
    // value() alone cannot tell an empty --setting from a missing one, so isSet is checked as
    // well.
    if (parser.isSet(options.setting) && request.settingFile.isEmpty()) {
        return QStringLiteral("--setting needs a file");
    }
    const bool fromSetting = !request.settingFile.isEmpty();
    // --out is always required. The symbol and --tf are required only when no setting file
    // supplies them. The symbol was trimmed, so a blank one counts as missing.
    if ((!fromSetting && (request.symbol.isEmpty() || !parser.isSet(options.tf))) || request.out.isEmpty()) {
        return QStringLiteral("--export-chart needs a symbol, --tf and --out (or --setting and --out)");
    }
    if (parser.isSet(options.size)) {
        request.size = parser.value(options.size);
        // Otherwise size keeps the default "1200x700", so sizeGiven is the only way to tell a
        // given size from the default.
        request.sizeGiven = true;
    }
    if (parser.isSet(options.indicators)) {
        for (const QString &name : parser.value(options.indicators).split(QLatin1Char(','))) {
            // Any empty piece fails the whole option, so "RSI,,MACD" and a trailing comma are both
            // errors. The names are stored trimmed.
            if (name.trimmed().isEmpty()) {
                return QStringLiteral("Empty name in --indicators");
            }
            request.indicators << name.trimmed();
        }
    }
    if (parser.isSet(options.patterns)) {
        if (parser.value(options.patterns) != QLatin1String("all")) {
            return QStringLiteral("Invalid --patterns: ") + parser.value(options.patterns);
        }
        request.allPatterns = true;
    }
    request.drawings = !parser.isSet(options.noDrawings);
    if (parser.isSet(options.theme)) {
        const QString theme = parser.value(options.theme);
        if (theme != QLatin1String("light") && theme != QLatin1String("dark")) {
            return QStringLiteral("Invalid --theme: ") + theme;
        }
        request.dark = theme == QLatin1String("dark");
    }
    if (parser.isSet(options.crosshair)) {
        request.crosshair = parsePoint(parser.value(options.crosshair));
        if (!request.crosshair) {
            return QStringLiteral("Invalid --crosshair: ") + parser.value(options.crosshair);
        }
    }
    return std::optional<ChartExport>(request);
}

// A demo clock: "real", or a Vietnam time as the development server's --now takes it.
bool isValidDemoClock(const QString &clock) {
    // Anchored to the whole string: 12 digits, or 14. Only the count of digits is checked here,
    // not whether they form a real date.
    static const QRegularExpression time(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{12}([0-9]{2})?")));
    return clock == QLatin1String("real") || time.match(clock).hasMatch();
}

// The demo's own options, or the error of their combination with the others.
std::optional<QString> readDemo(const QCommandLineParser &parser, const QCommandLineOption &demo,
                                const QCommandLineOption &clock, StartOptions &options) {
    options.demo = parser.isSet(demo);
    options.demoClock = parser.value(clock);
    if (options.demo && !options.server.isEmpty()) {
        return QStringLiteral("--demo starts its own server; it does not go with --server");
    }
    if (parser.isSet(clock) && !options.demo) {
        return QStringLiteral("--demo-clock belongs to --demo");
    }
    if (parser.isSet(clock) && !isValidDemoClock(options.demoClock)) {
        return QStringLiteral("Invalid --demo-clock: ") + options.demoClock;
    }
    return std::nullopt;
}

} // namespace

QString versionText() {
    return QStringLiteral("tessaro %1 (commit %2)")
        .arg(QString::fromLatin1(buildVersion()), QString::fromLatin1(buildCommit()));
}

bool isValidServer(const QString &server) {
    // True exactly when normalizedServer accepts the text; the normalized form itself is dropped
    // here.
    return normalizedServer(server).has_value();
}

StartOptionsResult parseStartOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessaro: market data and charts for traders"));
    // Qt adds these two options, and they are handled below before any value check. So --help wins
    // over bad values of other options, but not over a parse error.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Data server to use."),
                                    QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Folder for every local file."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Preference store file."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption formFactor(QStringLiteral("form-factor"), QStringLiteral("desktop or phone."),
                                        QStringLiteral("desktop|phone"));
    const QCommandLineOption language(QStringLiteral("lang"), QStringLiteral("Interface language, en or vi."),
                                      QStringLiteral("en|vi"));
    const QCommandLineOption instancePort(QStringLiteral("instance-port"),
                                          QStringLiteral("Loopback port of the single-instance guard (56789)."),
                                          QStringLiteral("PORT"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Start the development data server beside the program, with sample data in the cache folder, "
                       "and use it; it ends with the program."));
    const QCommandLineOption demoClock(
        QStringLiteral("demo-clock"),
        QStringLiteral("Market clock of --demo: real, or a Vietnam time (default: inside a trading session)."),
        QStringLiteral("real|yyyymmddhhmm"));
    parser.addOptions({server, dataDir, settings, formFactor, language, instancePort, demo, demoClock});
    const ExportOptions exportOptions;
    parser.addOptions(exportOptions.all());

    // Parsed before Qt starts, the parser does not know the program's name; the manual page is
    // written from this text, so it names the program as installed.
    static const QRegularExpression usageName(QStringLiteral("^Usage: \\S+"));
    // Built before parsing so that every failure, including a parse error, can append it.
    const QString usage = parser.helpText().replace(usageName, QStringLiteral("Usage: tessaro"));
    if (!parser.parse(arguments)) {
        return failure(parser.errorText(), usage);
    }
    if (parser.isSet(help)) {
        return {std::nullopt, usage, 0};
    }
    if (parser.isSet(version)) {
        return {std::nullopt, versionText(), 0};
    }
    // The program takes no positional arguments; the error names the first stray one.
    if (!parser.positionalArguments().isEmpty()) {
        return failure(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst(), usage);
    }

    StartOptions options;
    options.server = parser.value(server);
    // A set option is checked even when its value is empty, and isValidServer decides that case.
    // When the option is unset, server stays empty.
    if (parser.isSet(server) && !isValidServer(options.server)) {
        return failure(QStringLiteral("Invalid --server: ") + options.server, usage);
    }
    options.dataDir = parser.value(dataDir);
    if (parser.isSet(dataDir) && options.dataDir.isEmpty()) {
        return failure(QStringLiteral("Empty --data-dir"), usage);
    }
    options.settingsFile = parser.value(settings);
    if (parser.isSet(settings) && options.settingsFile.isEmpty()) {
        return failure(QStringLiteral("Empty --settings"), usage);
    }
    if (parser.isSet(formFactor)) {
        const QString value = parser.value(formFactor);
        if (value != QLatin1String("desktop") && value != QLatin1String("phone")) {
            return failure(QStringLiteral("Invalid --form-factor: ") + value, usage);
        }
        options.formFactor = value == QLatin1String("phone") ? FormFactor::Phone : FormFactor::Desktop;
    }
    options.language = parser.value(language);
    if (parser.isSet(language) && options.language != QLatin1String("en") && options.language != QLatin1String("vi")) {
        return failure(QStringLiteral("Invalid --lang: ") + options.language, usage);
    }
    if (parser.isSet(instancePort)) {
        const std::optional<quint16> port = parsePort(parser.value(instancePort));
        if (!port) {
            return failure(QStringLiteral("Invalid --instance-port: ") + parser.value(instancePort), usage);
        }
        options.instancePort = *port;
    }
    // Runs after options.server is stored, because readDemo refuses --demo together with a
    // non-empty server.
    if (const std::optional<QString> error = readDemo(parser, demo, demoClock, options)) {
        return failure(*error, usage);
    }
    // The last check. The variant holds either the usage error or the export request, and the
    // request is itself empty when --export-chart is absent.
    const auto exportChart = parseExport(parser, exportOptions);
    if (const auto *error = std::get_if<QString>(&exportChart)) {
        return failure(*error, usage);
    }
    options.exportChart = std::get<std::optional<ChartExport>>(exportChart);
    return {options, QString(), 0};
}

const StartOptions &startOptions() {
    return currentOptions();
}

void setStartOptions(const StartOptions &options) {
    // Replaces the whole process-wide copy that startOptions returns.
    currentOptions() = options;
}
