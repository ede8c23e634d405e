#include "myapp.h"

#include "app/customerror.h"
#include "app/mainmenu.h"
#include "app/myhomepage.h"
#include "app/watchlistdock.h"
#include "core/translations.h"

namespace {

constexpr int DEFAULT_WIDTH = 1280;
constexpr int DEFAULT_HEIGHT = 800;

QWidget *buildHomePage(QWidget *parent) {
    return new MyHomePage(parent);
}

// A language that has no table falls back to English.
void keepSupportedLanguage() {
    const QString language = allTranslations().currentLanguage();
    if (language != QLatin1String("en") && language != QLatin1String("vi")) {
        allTranslations().setNewLanguage(QStringLiteral("en"));
    }
}

} // namespace

MyApp::MyApp(PageBuilder homePage, QWidget *parent)
    : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tessaro"));
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    allTranslations().setOnLocaleChangedCallback(keepSupportedLanguage);
    setCentralWidget(buildOrError(QStringLiteral("the home page"), homePage ? homePage : buildHomePage, this));
    installMainMenu(*this);
    restoreWatchlistDock(*this);
    // A page over the main window hands the keys back to it as it closes; the home page passes
    // them on to the active chart.
    setFocusProxy(centralWidget());
}
