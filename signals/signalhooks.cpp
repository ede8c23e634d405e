/*
 * Wires the signals code into hook tables owned by the session, the symbol services and the
 * formations reader. Each hook is a lambda that forwards to a signals function, so the callers
 * reach it without including this module. installSignalHooks must run before any of these hooks is
 * called, and it also installs the dashboard reader.
 */
#include "signalhooks.h"

#include "analytics.h"
#include "anasiggenpull.h"
#include "chart/symbolformations.h"
#include "core/appdata.h"
#include "core/symbolservices.h"
#include "gensignals.h"
#include "net/appconfrequest.h"
#include "net/sessionhooks.h"
#include "sitedashboard.h"

#include <QApplication>

void installDashboardReader() {
    installFormationsReader([](const QString &name) -> std::optional<QString> {
        // The dashboard is read on each call, so a dashboard replaced later is the one used;
        // without a dashboard there are no formations.
        if (!appData.mDashboard) {
            return std::nullopt;
        }
        return appData.mDashboard->getSymbolFormations(name);
    });
}

void installSignalHooks() {
    SessionHooks &hooks = sessionHooks();
    hooks.addAna = [](const QStringList &lines) { addAna(lines); };
    hooks.addGenSignal = [](const QString &line) { return addGenSignal(line); };
    // The stream asks for a signal's text only to announce a fresh signal: it comes with a beep.
    hooks.sigToMsg = [](const QString &line) {
        const QString message = sigToMsg(line);
        // Beeping needs a widget application. Under a plain QCoreApplication the text is still
        // returned, just without the sound.
        if (!message.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr) {
            QApplication::beep();
        }
        return message;
    };
    hooks.pullAnaSiggen = [] { return pullAnaSiggen(); };
    hooks.makeDashboard = [](const QString &text) { return std::make_shared<SiteDashboard>(text); };
    hooks.dashboardDate = [](const SiteDashboard &dashboard) { return dashboard.mYmd; };
    installDashboardReader();
    symbolServices().addAna = [](Symbol &symbol) { addAnaToSymbol(symbol, appData.mAnalytics); };
    setStoredSignalSink([](const QString &line) { replayStoredSignal(line); });
}
