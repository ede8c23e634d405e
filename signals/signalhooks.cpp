#include "signalhooks.h"

#include "analytics.h"
#include "anasiggenpull.h"
#include "core/appdata.h"
#include "core/symbolservices.h"
#include "gensignals.h"
#include "net/appconfrequest.h"
#include "net/sessionhooks.h"
#include "sitedashboard.h"

void installSignalHooks() {
    SessionHooks &hooks = sessionHooks();
    hooks.addAna = [](const QStringList &lines) { addAna(lines); };
    hooks.addGenSignal = [](const QString &line) { return addGenSignal(line); };
    hooks.sigToMsg = [](const QString &line) { return sigToMsg(line); };
    hooks.pullAnaSiggen = [] { return pullAnaSiggen(); };
    hooks.makeDashboard = [](const QString &text) { return std::make_shared<SiteDashboard>(text); };
    hooks.dashboardDate = [](const SiteDashboard &dashboard) { return dashboard.mYmd; };
    symbolServices().addAna = [](Symbol &symbol) { addAnaToSymbol(symbol, appData.mAnalytics); };
    setStoredSignalSink([](const QString &line) { addGenSignal(line); });
}
