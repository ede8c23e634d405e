#include "startoptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

StartOptions &currentOptions() {
    static StartOptions options;
    return options;
}

StartOptionsResult failure(const QString &error, const QString &usage) {
    return {std::nullopt, error + QLatin1Char('\n') + usage, 2};
}

} // namespace

bool isValidServer(const QString &server) {
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)"
                                                           "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*"
                                                           "(:([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(server);
    if (!match.hasMatch()) {
        return false;
    }
    const QString port = match.captured(6);
    if (port.isEmpty()) {
        return true;
    }
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

StartOptionsResult parseStartOptions(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessaro: market data and charts for traders"));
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
    parser.addOptions({server, dataDir, settings, formFactor, language});

    const QString usage = parser.helpText();
    if (!parser.parse(arguments)) {
        return failure(parser.errorText(), usage);
    }
    if (parser.isSet(help)) {
        return {std::nullopt, usage, 0};
    }
    if (parser.isSet(version)) {
        return {std::nullopt, QStringLiteral("tessaro " TESSARO_VERSION), 0};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return failure(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst(), usage);
    }

    StartOptions options;
    options.server = parser.value(server);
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
    return {options, QString(), 0};
}

const StartOptions &startOptions() {
    return currentOptions();
}

void setStartOptions(const StartOptions &options) {
    currentOptions() = options;
}
