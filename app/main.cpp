#include "analysis/indicatorfactory.h"
#include "app/accountpages.h"
#include "app/appfolder.h"
#include "app/appicon.h"
#include "app/buildinfo.h"
#include "app/chartexport.h"
#include "app/demoserver.h"
#include "app/instanceguard.h"
#include "app/logsetup.h"
#include "app/myapp.h"
#include "app/quitsignals.h"
#include "app/serverchoice.h"
#include "app/settings.h"
#include "app/signalpages.h"
#include "app/startoptions.h"
#include "app/widgetpresenter.h"
#include "chart/chartfonts.h"
#include "core/appdata.h"
#include "core/deviceidentity.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/symbolloader.h"
#include "net/symbolwatch.h"
#include "platform/formfactor.h"
#include "signals/signalhooks.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QThreadPool>

#include <cstdio>

namespace {

QStringList rawArguments(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

bool prepareAppFolder(const StartOptions &options) {
    return options.dataDir.isEmpty() ? !getAppDocDir().isEmpty() : useAppDocDir(options.dataDir);
}

// Every text of the program in the packaged font, so that it looks the same on every machine; the
// system's fonts stay in use when it cannot be loaded (logged).
void useChartFonts() {
    if (const std::optional<ChartFonts> fonts = loadChartFonts()) {
        QFont font = QApplication::font();
        font.setFamily(fonts->text);
        QApplication::setFont(font);
    }
}

// Qt's raster engine splits every fill of more than about a hundred scan lines over the global
// thread pool, one thread per core. A chart window's paint is made of many such small fills, for
// which waking a dozen threads costs more than it saves: two threads paint a 400 x 450 chart in
// the same time with a quarter less processor time, and a 1600 x 900 one as fast as all cores. The
// program runs nothing else on that pool.
void limitPaintingThreads() {
    constexpr int PAINTING_THREADS = 2;
    QThreadPool::globalInstance()->setMaxThreadCount(PAINTING_THREADS);
}

} // namespace

int main(int argc, char **argv) {
    const StartOptionsResult parsed = parseStartOptions(rawArguments(argc, argv));
    if (!parsed.options) {
        std::fputs((parsed.message + QLatin1Char('\n')).toLocal8Bit().constData(),
                   parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    StartOptions options = *parsed.options;
    if (options.exportChart) {
        return runChartExport(argc, argv, options.dataDir, *options.exportChart);
    }
    setFormFactor(options.formFactor);

    QApplication application(argc, argv);
    limitPaintingThreads();
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    QApplication::setApplicationVersion(QString::fromLatin1(buildVersion()));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_ID));
    useAppIcon();

    quitOnTerminationSignals();

    InstanceGuard guard;
    if (!isMobile() && !guard.acquire(options.instancePort)) {
        std::puts("only one app instance at time");
        return 0;
    }
    if (options.demo) {
        useDemoFolders(options);
    }
    setStartOptions(options);
    setPreferencesFile(options.settingsFile);

    if (!prepareAppFolder(options)) {
        std::fputs("tessaro: the app folder cannot be created\n", stderr);
        return 1;
    }
    initLogger(appData.mAppDocDir);
    keepToolkitSettingsInAppFolder();
    spdlog::info("Tessaro {} ({}) starting, app folder {}", buildVersion(), buildCommit(), appData.mAppDocDir);
    // Declared before the window, so the server outlives it: the window saves and signs off first.
    DemoServer demo;
    if (options.demo) {
        if (!demo.start(options.demoClock)) {
            std::fputs("tessaro: the demo data server did not start (see tessaro.log)\n", stderr);
            return 1;
        }
        storeDemoUserId();
        applyServerChoice(demo.host());
    } else {
        applyServerChoice(options.server);
    }
    getDeviceId();
    installIndicatorFactory();
    installSymbolLoader();
    installLiveWatch();
    installSignalHooks();

    allTranslations().init(options.language.isEmpty() ? supportedLanguageOf(QLocale::system().name())
                                                      : options.language);

    useChartFonts();

    MyApp root;
    installPresenter(std::make_shared<WidgetPresenter>(&root));
    installAccountPages(&root);
    installSignalPages(*root.centralWidget()); // after the account pages: it answers for both
    root.show();
    return QApplication::exec();
}
