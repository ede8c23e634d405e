/*
 * Turns one analytics line into at most one open warning box at a time. The line's history symbols
 * are found, those not in appData.mFxSymsName are counted, and alertText builds a message from
 * both. show and showUntilNoneWaits share mOpen and mWaiting: while a box is open, a new message
 * only replaces the waiting one. The coroutine keeps showing boxes until nothing waits, then
 * clears both fields and may open the analytics detail.
 */
#include "analyticsalert.h"

#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "presenter.h"
#include "sessionhooks.h"
#include "versioncheck.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr int ALERT_NAME_MINIMUM = 2;

// The history symbols the line names, the Vietnamese ones counted apart.
QStringList namedHistorySymbols(const QString &line) {
    QStringList names;
    for (const QString &name : appData.mSymHistory) {
        // A name counts only where ';' precedes it in the line, and a name listed twice in
        // mSymHistory is kept once.
        if (!names.contains(name) && line.contains(u';' + name)) {
            names << name;
        }
    }
    return names;
}

QString alertText(const QString &line, const QStringList &names, qsizetype local) {
    QString message;
    // A detail text needs more than ALERT_NAME_MINIMUM local names, so at least three. With three
    // local names and "ds" in the line, the text is ds_detail; "ds" is tested before "mk" and
    // "mw".
    if (local > ALERT_NAME_MINIMUM) {
        if (line.contains(u"ds")) {
            message = text(u"msg", u"ds_detail");
        } else if (line.contains(u"mk") || line.contains(u"mw")) {
            message = text(u"msg", u"mk_detail");
        }
    }
    if (!names.isEmpty()) {
        // The newline goes in only when a detail text comes before the symbol list.
        message += (message.isEmpty() ? QString() : QStringLiteral("\n")) + text(u"msg", u"ana_sym") +
                   names.join(QStringLiteral(", "));
    }
    return message;
}

} // namespace

void AnalyticsAlert::announce(const QString &line) {
    const QStringList names = namedHistorySymbols(line);
    const auto local = std::count_if(names.begin(), names.end(),
                                     [](const QString &name) { return !appData.mFxSymsName.contains(name); });
    const QString message = alertText(line, names, local);
    if (!message.isEmpty()) {
        show(message);
    } else if (local > ALERT_NAME_MINIMUM) {
        presenter()->showToast(text(u"msg", u"ana_rcv"), DEFAULT_TOAST_MILLISECONDS);
    }
}

void AnalyticsAlert::show(const QString &message) {
    // Only the newest waiting message is kept; an earlier one that waited is overwritten and never
    // shown.
    if (mOpen) {
        mWaiting = message;
        return;
    }
    mOpen = true;
    startDetached(showUntilNoneWaits(message), QStringLiteral("analytics alert"));
}

QCoro::Task<> AnalyticsAlert::showUntilNoneWaits(QString message) {
    try {
        // The first pass shows the given message; each later pass takes and clears mWaiting, so
        // the loop ends after a box during which nothing arrived.
        for (std::optional<QString> next = message; next; next = std::exchange(mWaiting, std::nullopt)) {
            co_await ackAlert(text(u"caption", u"warning"), *next);
        }
    } catch (const std::exception &error) {
        spdlog::error("analytics alert: {}", error.what());
    }
    // Reached after an exception too, so a failed box still frees the alert for later lines and
    // drops a text that was waiting.
    mWaiting.reset();
    mOpen = false;
    if (homeIsCurrent() && sessionHooks().openAnalyticsDetail) {
        sessionHooks().openAnalyticsDetail();
    }
}

AnalyticsAlert &analyticsAlert() {
    // One function-local instance, so every caller shares the same open flag and waiting text.
    static AnalyticsAlert alert;
    return alert;
}
