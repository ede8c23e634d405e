/*
 * Pulls the analytics and generated signals missed while signed out, analytics first, each request
 * sending a date_from taken from the data already held. A 200 reply's body is split into lines and
 * handed to addAna or, line by line, to addGenSignal. A 400 or 401 reply clears the token (on
 * mobile also the stored one), shows a sign-in toast and stops the pull. pullAnaSiggen completes
 * with the number of failed requests.
 */
#include "anasiggenpull.h"

#include "analytics.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/translations.h"
#include "gensignals.h"
#include "net/httprequest.h"
#include "net/presenter.h"
#include "net/securestore.h"
#include "net/sessionhooks.h"
#include "platform/formfactor.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {

// Bodies shorter than four bytes are taken to hold no lines.
constexpr qsizetype SHORTEST_BODY = 4;
// New signals are toasted only for one to four additions; five or more show no toast.
constexpr int MAX_SIGNAL_TOASTS = 5;
constexpr int64_t TIME_DIGITS = 1000000;

enum class Outcome { Done, Failed, Refused };

// Only 400 and 401 count as a refused token; other failures leave the token in place.
bool refusedToken(const HttpResult &reply) {
    if (reply.status != 400 && reply.status != 401) {
        return false;
    }
    spdlog::error("{}", printable(reply.reason));
    appData.mToken.clear();
    if (isMobile()) {
        if (const auto store = secureStore()) {
            store->write(QStringLiteral("api_token"), QString());
        }
    }
    presenter()->showToast(text(u"msg", u"authen_required"), DEFAULT_TOAST_MILLISECONDS);
    return true;
}

int64_t analyticsFrom() {
    // A trailing empty line is dropped first so the last real line's day is read.
    if (!appData.mAnalytics.isEmpty() && appData.mAnalytics.last().isEmpty()) {
        appData.mAnalytics.removeLast();
    }
    if (appData.mAnalytics.isEmpty()) {
        return 0;
    }
    bool ok = false;
    // The first eight characters read as a number; if they are not one, or there are no lines, the
    // pull asks from 0.
    const int64_t day = appData.mAnalytics.last().left(8).toLongLong(&ok);
    return ok ? day : 0;
}

// With no generated signals held it asks from 0; otherwise from the latest trade time across all
// keys, with its last six digits dropped by integer division.
int64_t signalsFrom() {
    int64_t latest = 0;
    if (appData.mGenSigs.isEmpty()) {
        return latest;
    }
    for (const auto &[key, trades] : appData.mTrade) {
        if (!trades.empty()) {
            latest = std::max(latest, trades.back().datetime / TIME_DIGITS);
        }
    }
    return latest;
}

nlohmann::ordered_json fromBody(int64_t from) {
    nlohmann::ordered_json body;
    body["date_from"] = from;
    return body;
}

QCoro::Task<Outcome> pullAnalytics() {
    const HttpResult reply = co_await postRequest(QStringLiteral("/getana"), fromBody(analyticsFrom()));
    if (reply.responded && reply.status == 200) {
        // A 200 reply counts as done even when it is too short to hold lines.
        if (reply.body.size() >= SHORTEST_BODY) {
            addAna(quotedBodyLines(reply.body));
        }
        co_return Outcome::Done;
    }
    if (refusedToken(reply)) {
        co_return Outcome::Refused;
    }
    spdlog::error("getana failed {}{}", reply.status, printable(reply.reason));
    co_return Outcome::Failed;
}

void takeSignals(const QStringList &parts) {
    int added = 0;
    // addGenSignal stores what changed.
    for (const QString &line : parts) {
        if (line.isEmpty()) {
            continue;
        }
        const int64_t result = addGenSignal(line);
        // Only a result of 1 counts as an addition; SIGNAL_UPDATED is only logged and any other
        // value is ignored.
        if (result == SIGNAL_UPDATED) {
            spdlog::info("a signal is updated");
        } else if (result == 1) {
            ++added;
        }
    }
    // With nothing added the home screen is refreshed, and no toast is shown.
    if (added == 0) {
        refreshHome();
    } else if (added < MAX_SIGNAL_TOASTS) {
        presenter()->showToast(text(u"msg", u"received_sig") + QString::number(added), DEFAULT_TOAST_MILLISECONDS);
    }
    spdlog::info("received sigs: {}, added: {}", parts.size(), added);
}

QCoro::Task<Outcome> pullSignals() {
    const int64_t from = signalsFrom();
    spdlog::info("pull siggen from {}", from);
    const HttpResult reply = co_await postRequest(QStringLiteral("/getsiggen"), fromBody(from));
    if (reply.responded && reply.status == 200) {
        // An empty list still goes through takeSignals so the home screen refreshes.
        takeSignals(reply.body.size() >= SHORTEST_BODY ? quotedBodyLines(reply.body) : QStringList());
        co_return Outcome::Done;
    }
    if (refusedToken(reply)) {
        co_return Outcome::Refused;
    }
    spdlog::error("getsiggen failed {}{}", reply.status, printable(reply.reason));
    co_return Outcome::Failed;
}

} // namespace

QStringList quotedBodyLines(const QByteArray &body) {
    // A JSON text decodes its other escapes too; a body that is none is cut as it stands.
    const auto decoded = nlohmann::json::parse(body.toStdString(), nullptr, false);
    // Parsing with exceptions off gives a discarded value rather than throwing on a body that is
    // not JSON.
    if (decoded.is_string()) {
        return QString::fromStdString(decoded.get<std::string>()).split(u'\n');
    }
    if (body.size() < SHORTEST_BODY) {
        return {};
    }
    // Otherwise the first and last bytes, taken as the quotes, are cut off and the rest is split
    // on a backslash followed by n.
    return QString::fromUtf8(body.mid(1, body.size() - 2)).split(QStringLiteral("\\n"));
}

QCoro::Task<int> pullAnaSiggen() {
    int failures = 0;
    try {
        // A refusal on either request returns 1 at once, dropping any failure counted before it.
        const Outcome analytics = co_await pullAnalytics();
        if (analytics == Outcome::Refused) {
            co_return 1;
        }
        failures += analytics == Outcome::Failed ? 1 : 0;
        const Outcome signalsPulled = co_await pullSignals();
        if (signalsPulled == Outcome::Refused) {
            co_return 1;
        }
        failures += signalsPulled == Outcome::Failed ? 1 : 0;
    } catch (const std::exception &error) {
        spdlog::error("pullAnaSiggen: {}", error.what());
        ++failures;
    }
    co_return failures;
}
