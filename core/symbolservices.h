#pragma once

// What a Symbol asks of higher layers: its indicators, its history loader, its descriptive texts
// and the settings writer. Each layer installs its part at start-up; until then the Symbol does
// without (no indicators; a reload logs that no loader is installed and fails).

#include "core/indicatorlist.h"

#include <QCoro/QCoroTask>

#include <functional>

class Symbol;

struct SymbolServices {
    // The symbol's indicators, in their fixed order; called by the Symbol constructor.
    std::function<IndicatorList(Symbol &)> createIndicators;
    // Loads the symbol's history for its timeframe from disk and the servers.
    std::function<QCoro::Task<bool>(Symbol &)> loadData;
    // Starts fetching the symbol's descriptive texts.
    std::function<void(Symbol &)> getSymInfo;
    // Writes the settings now (desktops write them at once when a window changes symbol).
    std::function<void()> writeSettings;
    // Shows a toast, but only while the home page is the current screen.
    std::function<void(const QString &)> toastOnHome;
    // Rebuilds the symbol's analytics day sets from appData.mAnalytics.
    std::function<void(Symbol &)> addAna;
};

SymbolServices &symbolServices();
