#include "chartexport.h"

#include "analysis/chartpalette.h"
#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "app/symbollists.h"
#include "chart/chartfonts.h"
#include "chart/chartwindowsetting.h"
#include "chart/drawingstore.h"
#include "chart/offscreenchart.h"
#include "chart/viewport.h"
#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolfile.h"
#include "core/timeframe.h"
#include "platform/deviceinfo.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <optional>
#include <variant>

namespace {

constexpr int USAGE_ERROR = 2;
constexpr int FAILURE = 1;

// A chart smaller than this shows nothing useful; one larger needs more memory than it is worth.
constexpr int MIN_SIDE = 100;
constexpr int MAX_SIDE = 8000;

// As much history as a chart window loads: 600 bars of the timeframe.
constexpr qint64 SHOWN_BARS = 600;
constexpr int M15 = 15;

// A list of symbol names is at most a few hundred kilobytes.
constexpr qsizetype MAX_SYMBOL_LIST = 16 * 1024 * 1024;

struct Failure {
    QString message;
    int exitCode = FAILURE;
};

std::optional<QSize> parseSize(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    const auto inRange = [](int side) { return side >= MIN_SIDE && side <= MAX_SIDE; };
    return inRange(size.width()) && inRange(size.height()) ? std::optional<QSize>(size) : std::nullopt;
}

// The symbol list of the app folder ("symlist", or its download "symlist.gz"), else the copy that
// ships with the program.
std::optional<QByteArray> symbolList() {
    QFile plain(QDir(appData.mAppDocDir).filePath(QStringLiteral("symlist")));
    if (plain.open(QIODevice::ReadOnly)) {
        return plain.read(MAX_SYMBOL_LIST);
    }
    for (const QString &path :
         {QDir(appData.mAppDocDir).filePath(QStringLiteral("symlist.gz")), QStringLiteral(":/assets/symlist.gz")}) {
        QFile packed(path);
        if (packed.open(QIODevice::ReadOnly)) {
            return inflateAny(packed.read(MAX_SYMBOL_LIST), MAX_SYMBOL_LIST);
        }
    }
    return std::nullopt;
}

// Fills the names of the known symbols and of the world symbols from the symbol list.
bool loadSymbolNames() {
    const std::optional<QByteArray> text = symbolList();
    const std::optional<SymLists> lists = text ? parseSymList(*text, QDate::currentDate().year() % 100) : std::nullopt;
    if (!lists) {
        return false;
    }
    appData.mSymsName = lists->names;
    appData.mFxSymsName = lists->fxNames;
    return true;
}

// The last `records` bars of a history file, read without changing it; none when it is missing.
std::optional<std::vector<Bar>> readTail(const QString &path, qint64 records) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const qint64 whole = file.size() - file.size() % BAR_RECORD_SIZE;
    const qint64 bytes = std::min(whole, records * BAR_RECORD_SIZE);
    if (bytes <= 0 || !file.seek(whole - bytes)) {
        return std::vector<Bar>();
    }
    return readBars(file, bytes);
}

std::vector<Bar> folded(const std::vector<Bar> &bars, int tf, bool fx) {
    std::vector<Bar> list;
    for (const Bar &bar : bars) {
        addBar2TnBarList(bar, tf, list, fx);
    }
    return list;
}

// The chart's bars and the latest one-minute bars, as a chart window loads them: below 15 minutes
// from the one-minute file, from 15 minutes on from the ".m15" file.
std::variant<std::pair<std::vector<Bar>, std::vector<Bar>>, Failure> readHistory(Symbol &symbol, int tf) {
    const QString name = symbol.mName;
    const std::optional<QString> m1Path = symbolFilePath(name);
    const std::optional<QString> m15Path = symbolFilePath(name, QStringLiteral(".m15"));
    if (!m1Path || !m15Path) {
        return Failure{QStringLiteral("no history file name for %1").arg(name)};
    }
    const std::optional<std::vector<Bar>> minutes = readTail(*m1Path, tf < M15 ? SHOWN_BARS * tf : SHOWN_BARS);
    if (!minutes) {
        return Failure{QStringLiteral("no history file %1").arg(QDir::toNativeSeparators(*m1Path))};
    }
    std::vector<Bar> bars;
    if (tf < M15) {
        bars = tf == 1 ? *minutes : folded(*minutes, tf, symbol.isFx());
    } else {
        const std::optional<std::vector<Bar>> quarters = readTail(*m15Path, SHOWN_BARS * tf / M15);
        if (!quarters) {
            return Failure{QStringLiteral("no history file %1").arg(QDir::toNativeSeparators(*m15Path))};
        }
        bars = tf == M15 ? *quarters : folded(*quarters, tf, symbol.isFx());
    }
    if (bars.empty()) {
        return Failure{QStringLiteral("no bars in the history of %1").arg(name)};
    }
    return std::pair{std::move(bars), *minutes};
}

std::optional<Failure> enableNamed(Symbol &symbol, const QStringList &names) {
    if (names.isEmpty()) {
        return std::nullopt;
    }
    const std::vector<Indicator *> indicators = indicatorsOf(symbol.mIndicators);
    for (Indicator *indicator : indicators) {
        indicator->mEnabled = false;
    }
    for (const QString &name : names) {
        const auto it = std::find_if(indicators.begin(), indicators.end(),
                                     [&name](const Indicator *indicator) { return indicator->mName == name; });
        if (it == indicators.end()) {
            return Failure{QStringLiteral("unknown indicator \"%1\"").arg(name), USAGE_ERROR};
        }
        (*it)->enable(true);
    }
    return std::nullopt;
}

// Writes the image whole or not at all: QSaveFile replaces the file only once everything is in.
std::optional<Failure> writePng(const QImage &image, const QString &out) {
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        file.cancelWriting();
        return Failure{QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(out))};
    }
    return std::nullopt;
}

// A settings file holds one window's map: anything much larger is no such file.
constexpr qint64 MAX_SETTING_BYTES = 1 << 20;

// The window setting the chart is painted from: the file's (read as the program reads a stored
// window) with the flags given beside it over it, or the defaults and the flags.
std::variant<ChartWindowSetting, Failure> requestedSetting(const ChartExport &request) {
    ChartWindowSetting setting;
    if (!request.settingFile.isEmpty()) {
        QFile file(request.settingFile);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_SETTING_BYTES) {
            return Failure{
                QStringLiteral("cannot read the window setting %1").arg(QDir::toNativeSeparators(request.settingFile))};
        }
        std::optional<ChartWindowSetting> stored = ChartWindowSetting::fromText(QString::fromUtf8(file.readAll()));
        if (!stored) {
            return Failure{
                QStringLiteral("%1 is no chart window's setting").arg(QDir::toNativeSeparators(request.settingFile))};
        }
        setting = std::move(*stored);
    }
    if (!request.symbol.isEmpty()) {
        setting.sym = request.symbol;
    }
    if (!request.tf.isEmpty()) {
        setting.tf = request.tf;
    }
    setting.useAllPatterns = setting.useAllPatterns || request.allPatterns;
    return setting;
}

// The picture's size: --size, else the body of the window the setting describes.
QString requestedSize(const ChartExport &request, const ChartWindowSetting &setting) {
    if (request.sizeGiven || request.settingFile.isEmpty()) {
        return request.size;
    }
    return QStringLiteral("%1x%2")
        .arg(std::lround(setting.currentWidth))
        .arg(std::lround(setting.currentHeight - HEADER_HEIGHT));
}

// The indicators: those named, else the setting's choices when a setting was given.
std::optional<Failure> chooseIndicators(Symbol &symbol, const ChartExport &request, const ChartWindowSetting &setting) {
    if (!request.indicators.isEmpty() || request.settingFile.isEmpty()) {
        return enableNamed(symbol, request.indicators);
    }
    if (!applyIdcSetting(setting.idc, symbol.mIndicators)) {
        return Failure{QStringLiteral("the indicator choices of %1 do not read")
                           .arg(QDir::toNativeSeparators(request.settingFile))};
    }
    return std::nullopt;
}

std::optional<Failure> checkRequest(const ChartExport &request, const ChartWindowSetting &setting) {
    const QStringList known = indicatorNames();
    for (const QString &name : request.indicators) {
        if (!known.contains(name)) {
            return Failure{QStringLiteral("unknown indicator \"%1\" (one of: %2)").arg(name, known.join(u", ")),
                           USAGE_ERROR};
        }
    }
    if (!getTF(setting.tf)) {
        return Failure{QStringLiteral("unknown timeframe %1 (one of m1, m3, m5, m10, m15, m30, H1, H2, H4, D1, W1)")
                           .arg(setting.tf)};
    }
    const QString size = requestedSize(request, setting);
    if (!parseSize(size)) {
        return Failure{QStringLiteral("bad size %1 (WxH, each side %2 to %3)").arg(size).arg(MIN_SIDE).arg(MAX_SIDE)};
    }
    return std::nullopt;
}

std::optional<Failure> useAppFolder(const QString &dataDir) {
    // The folder is only read from: one that does not exist is not created.
    const QString folder = dataDir.isEmpty() ? platformDocumentsDir() + QStringLiteral("/Tessaro") : dataDir;
    appData.mAppDocDir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!loadSymbolNames()) {
        return Failure{QStringLiteral("no symbol list")};
    }
    return std::nullopt;
}

std::optional<Failure> exportChart(const QString &dataDir, const ChartExport &request) {
    auto requested = requestedSetting(request);
    if (auto *failure = std::get_if<Failure>(&requested)) {
        return *failure;
    }
    const ChartWindowSetting &setting = std::get<ChartWindowSetting>(requested);
    if (std::optional<Failure> failure = checkRequest(request, setting)) {
        return failure;
    }
    if (std::optional<Failure> failure = useAppFolder(dataDir)) {
        return failure;
    }
    if (!appData.mSymsName.contains(setting.sym) && !appData.mFxSymsName.contains(setting.sym)) {
        return Failure{QStringLiteral("unknown symbol %1").arg(setting.sym)};
    }
    if (!loadChartFonts()) {
        return Failure{QStringLiteral("the chart fonts cannot be loaded")};
    }
    installChartPalette(request.dark ? darkChartPalette() : lightChartPalette());
    OffscreenChart chart(setting);
    auto history = readHistory(chart.chartSymbol(), chart.windowTF());
    if (auto *failure = std::get_if<Failure>(&history)) {
        return *failure;
    }
    auto &[bars, minutes] = std::get<0>(history);
    chart.setBars(std::move(bars), std::move(minutes));
    if (std::optional<Failure> failure = chooseIndicators(chart.chartSymbol(), request, setting)) {
        return failure;
    }
    if (request.drawings) {
        chart.setDrawings(readDrawings(setting.sym));
    }
    if (request.crosshair) {
        chart.setTapPoint(*request.crosshair);
    }
    return writePng(chart.render(*parseSize(requestedSize(request, setting))), request.out);
}

} // namespace

QStringList indicatorNames() {
    Symbol probe(QStringLiteral("probe"));
    const IndicatorList list = createIndicators(probe);
    QStringList names;
    for (const Indicator *indicator : indicatorsOf(list)) {
        names << indicator->mName;
    }
    return names;
}

int runChartExport(int &argc, char **argv, const QString &dataDir, const ChartExport &request) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The command answers with its exit code and at most one line: the log and Qt's own warnings
    // (about the runtime folder of an offscreen start, say) stay quiet.
    spdlog::set_level(spdlog::level::off);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication application(argc, argv);
    installIndicatorFactory();
    std::optional<Failure> failure;
    try {
        failure = exportChart(dataDir, request);
    } catch (const std::exception &error) {
        failure = Failure{QString::fromLocal8Bit(error.what())};
    }
    if (failure) {
        std::fputs(("tessaro: " + failure->message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return failure->exitCode;
    }
    return 0;
}
