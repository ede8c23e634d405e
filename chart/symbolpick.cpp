/*
 * Finds the front chart window by walking the window manager's list from its end, and shows a
 * picked symbol there: setSymbol's result goes to startDetached, and followSymbol passes the name
 * on to the window's link group.
 */
#include "symbolpick.h"

#include "chart/chartwindow.h"
#include "chart/linkgroup.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/windowregistry.h"

ChartWindow *frontChartWindow() {
    if (appData.mMdiController == nullptr) {
        return nullptr;
    }
    const std::vector<SymbolWindow *> windows = appData.mMdiController->windows();
    // From the back, the last chart window in the list wins; windows after it that are not charts
    // are skipped.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (auto *chart = dynamic_cast<ChartWindow *>(*window)) {
            return chart;
        }
    }
    return nullptr;
}

bool isShownInAnyWindow(const QString &name) {
    const std::vector<Symbol *> symbols = appData.symbols();
    // Null entries in the symbol list are skipped rather than dereferenced.
    return std::any_of(symbols.begin(), symbols.end(),
                       [&name](const Symbol *symbol) { return symbol != nullptr && symbol->mName == name; });
}

bool showInTopWindow(const QString &name) {
    ChartWindow *window = frontChartWindow();
    if (window == nullptr) {
        spdlog::info("no chart window to show {}", name);
        return false;
    }
    // The link group follows right after setSymbol's result has been handed to startDetached.
    startDetached(window->setSymbol(name), QStringLiteral("setSymbol"));
    followSymbol(*window, name);
    return true;
}
