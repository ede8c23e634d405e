/*
 * Turns the live connection's frames into changes to the open symbols and sends the commands that
 * keep them fed. A binary frame is a bar block applied to each symbol of its name that passes a
 * price check; a text frame is classified and passed to one handler per kind. Before the update
 * command, sendHistoryCmd fetches any gap since the last stored minute over HTTP, and the first
 * command of an opening also asks for analytics, signals and dashboard. State is shared through
 * appData and the session hooks.
 */
#include "livestream.h"

#include "analyticsalert.h"
#include "core/appdata.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/translations.h"
#include "core/watchedsymbols.h"
#include "frames.h"
#include "httprequest.h"
#include "livebarwatch.h"
#include "livelink.h"
#include "platform/pushservice.h"
#include "presenter.h"
#include "session.h"
#include "sessionhooks.h"

#include <QDateTime>
#include <QWebSocket>

#include <algorithm>
#include <set>

namespace {

// The bounds on the ratio of the stored last close to a block's first close; see plausible.
constexpr double IMPLAUSIBLE_RATIO_HIGH = 2.0;
constexpr double IMPLAUSIBLE_RATIO_LOW = 0.5;
constexpr double LIVE_ADJUST_THRESHOLD = 0.99;
constexpr int DAILY_TF = 240;
// Ticks after login within which a sign-out frame is only logged.
constexpr int64_t SIGN_OUT_GRACE_TICKS = 15;
constexpr int MAX_SIGNAL_TOASTS = 5;
constexpr int64_t RECENT_SIGNAL_SECONDS = 36 * 3600;
constexpr int ERROR_REPORT_TOKENS = 6;
constexpr qsizetype MIN_GAP_BODY = 4;
constexpr qsizetype MAX_GAP_BYTES = 64 * 1024 * 1024;

// Empty unless setHistoryToday installed a query; historyToday then uses the system date.
std::function<QDate()> &todayQuery() {
    static std::function<QDate()> query;
    return query;
}

// Checks for completion first, so a done or absent updater is left alone.
void completeUpdater(Symbol &symbol) {
    if (symbol.mUpdaterScheduler && !symbol.mUpdaterScheduler->isCompleted()) {
        symbol.mUpdaterScheduler->complete();
    }
}

void clearStatus(Symbol &symbol) {
    if (symbol.mWindow != nullptr) {
        symbol.mWindow->setStatusText(QString());
    }
}

void redraw(Symbol &symbol) {
    if (symbol.mWindow != nullptr) {
        symbol.mWindow->redraw();
    }
}

// A block that starts far from the stored price belongs to another series (a wrong file, a
// renamed symbol); it would draw a cliff into the chart and corrupt the history file.
bool plausible(const Symbol &symbol, const std::vector<Bar> &bars) {
    if (symbol.mT1Bars.empty() || bars.empty()) {
        return true;
    }
    const Bar &last = symbol.mT1Bars.back();
    // Example: stored close 100 and a block opening at 250 give 0.4, far; at 150 they give 0.67,
    // near. Written as !(ratio >= low), the test also counts a NaN ratio as far, and a zero first
    // close gives infinity, above the high bound.
    const double ratio = last.mClose / bars.front().mClose;
    const bool far = !(ratio >= IMPLAUSIBLE_RATIO_LOW) || ratio > IMPLAUSIBLE_RATIO_HIGH;
    // A far price at the very minute of the stored last bar is still accepted; only a far price at
    // another minute is refused.
    if (far && last.mDateTime != bars.front().mDateTime) {
        spdlog::error("{} history bar datetime is NOT valid {} vs {}", symbol.mName, last.mDateTime,
                      bars.front().mDateTime);
        return false;
    }
    return true;
}

QCoro::Task<> checkAdjustmentThenRedraw(Symbol *symbol) {
    const std::weak_ptr<int> alive = symbol->aliveToken();
    // Minutes are used when mTnBars is empty or mTF exceeds DAILY_TF; the chosen vector is copied,
    // so the check works on a snapshot.
    const bool useMinutes = symbol->mTnBars.empty() || symbol->mTF > DAILY_TF;
    std::vector<Bar> bars = useMinutes ? symbol->mT1Bars : symbol->mTnBars;
    co_await symbol->checkAdjustment(LIVE_ADJUST_THRESHOLD, std::move(bars));
    if (!alive.expired()) {
        redraw(*symbol);
    }
}

void applyBarBlock(const BarBlock &block) {
    spdlog::info("{} received bars: {}", block.mName, block.mBars.size());
    // Only the first accepted symbol of the name is passed true as addBars' second argument and
    // announces, so a name open in several windows is announced once.
    bool saved = false;
    for (Symbol *symbol : appData.symbols()) {
        if (symbol->mName != block.mName || !plausible(*symbol, block.mBars)) {
            continue;
        }
        clearStatus(*symbol);
        // onBarLines skips a symbol whose updater is not completed, so completing it here lets
        // live lines reach this symbol.
        completeUpdater(*symbol);
        symbol->addBars(block.mBars, !saved);
        if (!saved && !symbol->mT1Bars.empty()) {
            // A block catches up on the minutes since the last stored one: only the move into its
            // newest minute is live.
            const size_t live = std::min<size_t>(symbol->mT1Bars.size(), 2);
            // With 500 stored minutes this announces the last two, the newest and the one before
            // it; with one stored minute, that one alone.
            announceLiveBars(symbol->mName, std::span(symbol->mT1Bars).last(live));
        }
        saved = true;
        startDetached(checkAdjustmentThenRedraw(symbol), QStringLiteral("checkAdjustment"));
    }
}

void onErrorReport(const QString &text) {
    // The logged text is cut to 400 characters; a report ending in " 03" is only logged.
    spdlog::error("server: {}", printable(text.left(400)));
    if (text.endsWith(u" 03")) {
        return;
    }
    // The second of six tokens names the symbol; only the first symbol of that name is released
    // and redrawn.
    const QStringList tokens = text.split(u' ');
    if (tokens.size() != ERROR_REPORT_TOKENS) {
        return;
    }
    for (Symbol *symbol : appData.symbols()) {
        if (symbol->mName == tokens[1]) {
            completeUpdater(*symbol);
            clearStatus(*symbol);
            redraw(*symbol);
            return;
        }
    }
}

void onAnalytics(const QString &text) {
    const QStringList lines = text.mid(3).split(u'\n', Qt::SkipEmptyParts);
    // A line the program holds already is a repeat or a replay: stored again it would stand twice,
    // announced again it would open another box.
    if (lines.size() == 1 && appData.mAnalytics.contains(lines.first())) {
        spdlog::info("old analytics");
        return;
    }
    if (lines.isEmpty()) {
        return;
    }
    if (sessionHooks().addAna) {
        sessionHooks().addAna(lines);
    } else {
        spdlog::warn("analytics not taken: no analytics store is installed");
    }
    // Only a frame of one new line opens an alert; a batch is stored silently.
    if (lines.size() == 1) {
        analyticsAlert().announce(lines.first());
    }
}

// Whether a single new signal line is recent enough to be announced.
bool recentSignal(const QString &line) {
    const QStringList fields = line.split(u'|');
    if (fields.size() < 2) {
        return false;
    }
    const QStringList parts = fields[fields.size() - 2].split(u'-');
    if (parts.size() != 2) {
        spdlog::warn("wrong sig datetime format? {}", printable(parts.join(u',')));
        return false;
    }
    const QDate day = QDate::fromString(parts[0], QStringLiteral("yyyyMMdd"));
    if (!day.isValid()) {
        return false;
    }
    // The day counts until 23:59:59 and must end later than 36 hours before now: at 10:00 on a
    // Wednesday the cutoff is Monday 22:00, so a Monday signal is recent and a Sunday one is not.
    const QDateTime endOfDay(day, QTime(23, 59, 59));
    return endOfDay > QDateTime::currentDateTime().addSecs(-RECENT_SIGNAL_SECONDS);
}

void announceSignal(const QString &line) {
    if (!recentSignal(line) || !sessionHooks().sigToMsg) {
        return;
    }
    const QString message = sessionHooks().sigToMsg(line);
    if (!message.isEmpty()) {
        presenter()->showToast(message, DEFAULT_TOAST_MILLISECONDS);
    }
}

void onSignals(const QString &text) {
    const QStringList lines = text.mid(6).split(u'\n', Qt::SkipEmptyParts);
    if (!sessionHooks().addGenSignal) {
        spdlog::warn("signals not taken: no signal store is installed");
        return;
    }
    int added = 0;
    // The signal store writes its file itself, a few seconds after a change, not once per frame.
    for (const QString &line : lines) {
        // Only a return of 1 from the store counts as an addition. A one-line frame whose line was
        // added gets its own toast; from a longer frame one to four additions get a count toast
        // and five or more none; with nothing added the home view is refreshed.
        added += sessionHooks().addGenSignal(line) == 1 ? 1 : 0;
    }
    if (added > 0 && lines.size() == 1) {
        announceSignal(lines.first());
    } else if (added > 0 && added < MAX_SIGNAL_TOASTS) {
        presenter()->showToast(::text(u"msg", u"received_sig") + QString::number(added), DEFAULT_TOAST_MILLISECONDS);
    } else if (added == 0) {
        refreshHome();
    }
    spdlog::info("received sigs: {}, added: {}", lines.size(), added);
}

void onSignOut() {
    // A sign-out within SIGN_OUT_GRACE_TICKS of the login tick is ignored; a later one forces a
    // log-out in the background.
    if (appData.mTick - appData.mLoginTick <= SIGN_OUT_GRACE_TICKS) {
        spdlog::info("recovering from network loss");
        return;
    }
    startDetached(forceLogOut(), QStringLiteral("forceLogOut"));
}

void onPush(const QString &text) {
    if (const auto frame = parsePushFrame(text)) {
        spdlog::info("push for {}", printable(frame->mTopic.left(64)));
        pushService().receiveFromLive(frame->mTopic, frame->mData);
    }
}

void onDepth(const QString &text) {
    const DepthFrame frame = parseDepthFrame(text);
    // An empty table is dropped, so shown depth is never cleared by an empty frame.
    if (frame.mRows.isEmpty()) {
        return;
    }
    for (Symbol *symbol : appData.symbols()) {
        if (symbol->mName == frame.mName) {
            symbol->mMarketDepth = frame.mRows;
            symbol->mDepthTick = appData.mTick;
            if (symbol->mWindow != nullptr) {
                symbol->mWindow->depthChanged();
            }
        }
    }
}

void onDashboard(const QString &text) {
    if (!sessionHooks().makeDashboard) {
        spdlog::warn("dashboard not taken: no dashboard is installed");
        return;
    }
    if (auto dashboard = sessionHooks().makeDashboard(text)) {
        appData.mDashboard = std::move(dashboard);
    }
}

void onBarLines(const QString &text) {
    const LiveBars received = parseLiveBarLines(text);
    std::set<QString> consumed;
    const std::vector<Symbol *> symbols = appData.symbols();
    for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
        Symbol &symbol = **it;
        const QString wire = symbol.normalizedName();
        const auto group =
            std::find_if(received.begin(), received.end(), [&](const auto &g) { return g.first == wire; });
        // A symbol without an updater, or whose updater is not completed, gets no live lines; when
        // every symbol of a name is in that state, the name is never consumed and is unsubscribed
        // below.
        if (group == received.end() || !symbol.mUpdaterScheduler || !symbol.mUpdaterScheduler->isCompleted()) {
            continue;
        }
        // Walking from the back, the last ready symbol of each wire name in appData's order gets
        // first, and with it the announcement.
        const bool first = consumed.insert(wire).second;
        if (symbol.addBars(group->second, first)) {
            redraw(symbol);
            if (first) {
                announceLiveBars(symbol.mName, group->second);
            }
        }
    }
    // Names no ready symbol took are unsubscribed, unless the watch keeps them live.
    for (const auto &[wire, bars] : received) {
        if (!consumed.contains(wire)) {
            unsubCmd(wire);
        }
    }
}

void dispatchText(const QString &text) {
    switch (classifyTextFrame(text)) {
    case FrameKind::Error:
        onErrorReport(text);
        break;
    case FrameKind::Analytics:
        onAnalytics(text);
        break;
    case FrameKind::Signals:
        onSignals(text);
        break;
    case FrameKind::SignOut:
        onSignOut();
        break;
    case FrameKind::Push:
        onPush(text);
        break;
    case FrameKind::Depth:
        onDepth(text);
        break;
    case FrameKind::Dashboard:
        onDashboard(text);
        break;
    case FrameKind::BarLines:
        onBarLines(text);
        break;
    case FrameKind::Dropped:
        break;
    }
}

// A window that leaves or closes a name drops its live minutes, unless the watch keeps its own copy
// of that name live: the server sends a name once to the connection, for every Symbol of it.
bool keptByWatch(const QString &wireName) {
    if (appData.mWatched == nullptr || wireName.isEmpty()) {
        return false;
    }
    const std::vector<Symbol *> watched = appData.mWatched->watched();
    return std::any_of(watched.begin(), watched.end(),
                       [&wireName](Symbol *symbol) { return symbol->normalizedName() == wireName; });
}

void dropUnsubscribed(const QString &unsubName) {
    if (!unsubName.isEmpty()) {
        appData.mSymLevels.erase(withoutWorldPrefix(unsubName));
    }
}

QString progressText(const QString &name, qint64 received, qint64 total) {
    // Rounds to the nearest percent: 1,234 of 10,000 gives (123,400 + 5,000) / 10,000 = 12; an
    // unknown total (-1) or zero shows 0%.
    const qint64 percent = total > 0 ? (received * 100 + total / 2) / total : 0;
    return name + u' ' + QString::number(percent) + u'%';
}

void takeGapBars(Symbol &symbol, const QByteArray &body) {
    const auto inflated = inflateAny(body, MAX_GAP_BYTES);
    if (!inflated) {
        spdlog::error("{} gap fill: the reply does not inflate", symbol.mName);
        return;
    }
    const std::vector<Bar> bars = byteToBars(*inflated);
    spdlog::info("received {} {} bars via http {}b", bars.size(), symbol.mName, body.size());
    // The fetched symbol takes the bars with addBars' default second argument; every other symbol
    // of the name takes them with false and is redrawn.
    symbol.addBars(bars);
    for (Symbol *other : appData.symbols()) {
        if (other != &symbol && other->mName == symbol.mName) {
            other->addBars(bars, false);
            redraw(*other);
        }
    }
}

// Fetches the bars between the last stored minute and now over HTTP; the new last minute.
QCoro::Task<int64_t> fillGap(Symbol &symbol, int64_t from) {
    nlohmann::ordered_json body;
    body["name"] = symbol.normalizedName().toStdString();
    // from holds the date above its last six digits and the time in them; the last two time digits
    // are zeroed, so a time part of 93045 is sent as 93000.
    body["date"] = from / 1000000;
    body["time"] = from % 1000000 - from % 100;
    HttpOptions options;
    options.timeout = std::chrono::milliseconds(GAP_FILL_TIMEOUT_MS);
    const std::weak_ptr<int> alive = symbol.aliveToken();
    Symbol *shown = &symbol;
    // A weak token guards the raw pointer, so progress arriving after the symbol died touches
    // nothing.
    options.progress = [alive, shown](qint64 received, qint64 total) {
        // The window owns the symbol: while the symbol lives, so does its window.
        if (!alive.expired() && shown->mWindow != nullptr) {
            shown->mWindow->setLoading(true);
            shown->mWindow->setStatusText(progressText(shown->mName, received, total));
        }
    };
    const HttpResult reply = co_await postRequest(QStringLiteral("/update"), body, options);
    // A symbol that died during the request gets nothing more; from comes back unchanged.
    if (alive.expired()) {
        co_return from;
    }
    if (symbol.mWindow != nullptr) {
        symbol.mWindow->setLoading(false);
    }
    // Any status but 200 is logged and leaves from unchanged, so the update command starts at the
    // old last minute.
    if (reply.status != 200) {
        spdlog::error("{} gap fill: {} {} {}", symbol.mName, reply.status, reply.reason, reply.error);
        co_return from;
    }
    // A 200 updates mLastDataTick even when the body is too short to hold bars.
    appData.mLastDataTick = appData.mTick;
    if (reply.body.size() < MIN_GAP_BODY) {
        spdlog::info("{} {}", symbol.normalizedName(), printable(QString::fromLatin1(reply.body)));
        co_return from;
    }
    takeGapBars(symbol, reply.body);
    co_return symbol.mT1Bars.empty() ? from : symbol.mT1Bars.back().mDateTime;
}

int64_t analyticsDateFrom() {
    if (appData.mAnalytics.isEmpty()) {
        return 0;
    }
    bool ok = false;
    // The first '|' field of the newest analytics line; no lines or an unparsable field give 0.
    const int64_t value = appData.mAnalytics.last().section(u'|', 0, 0).toLongLong(&ok);
    return ok ? value : 0;
}

int64_t signalsDateFrom() {
    const QDate today = historyToday();
    const int todayYmd = today.toString(QStringLiteral("yyyyMMdd")).toInt();
    // The first call on a Monday returns 0 and records the day, in the preference store too when
    // its hook exists, so later calls that Monday fall through to the trades.
    if (today.dayOfWeek() == Qt::Monday && todayYmd != appData.mLastRefreshAnaSiggen) {
        spdlog::info("refresh all ana sig");
        appData.mLastRefreshAnaSiggen = todayYmd;
        if (sessionHooks().storePreference) {
            sessionHooks().storePreference(QStringLiteral("lastRefreshAnaSiggen"), QString::number(todayYmd));
        }
        return 0;
    }
    int64_t latest = 0;
    for (const auto &[key, trades] : appData.mTrade) {
        if (!trades.empty()) {
            // The largest date part (datetime / 1000000) among each key's last trade, 0 when every
            // list is empty.
            latest = std::max(latest, trades.back().datetime / 1000000);
        }
    }
    return latest;
}

void sendExtras() {
    sendFrame(dateFromFrame("getana", analyticsDateFrom()));
    sendFrame(dateFromFrame("getsiggen", signalsDateFrom()));
    // The dashboard's date comes from its hook only when both exist, else 0; the three sends'
    // results are not checked.
    const bool dated = appData.mDashboard && sessionHooks().dashboardDate;
    sendFrame(dateFromFrame("getdashboard", dated ? sessionHooks().dashboardDate(*appData.mDashboard) : 0));
}

} // namespace

void onBinaryFrame(const QByteArray &frame) {
    // Every frame, parsed or not, refreshes the data tick and time; a throwing parse or apply is
    // only logged.
    appData.mLastDataTick = appData.mTick;
    appData.mLastDataMs = QDateTime::currentMSecsSinceEpoch();
    try {
        if (const auto block = parseBarBlock(frame)) {
            applyBarBlock(*block);
        }
    } catch (const std::exception &error) {
        spdlog::error("bar block: {}", error.what());
    }
}

void onTextFrame(const QString &text) {
    appData.mLastDataTick = appData.mTick;
    appData.mLastDataMs = QDateTime::currentMSecsSinceEpoch();
    try {
        dispatchText(text);
    } catch (const std::exception &error) {
        spdlog::error("live frame: {}", error.what());
    }
}

bool sendFrame(const nlohmann::ordered_json &frame) {
    if (!appData.isConnected()) {
        spdlog::warn("not sent, the live connection is closed: {}", frame.value("cmd", std::string()));
        return false;
    }
    const QString text = QString::fromStdString(frame.dump());
    // Anything short of the text's UTF-8 size counts as a failed send.
    if (appData.mChannel->sendTextMessage(text) != text.toUtf8().size()) {
        spdlog::error("send failed: {}", frame.value("cmd", std::string()));
        return false;
    }
    return true;
}

void unsubCmd(const QString &wireName) {
    if (!appData.isConnected()) {
        return;
    }
    // A name the watch keeps live is neither unsubscribed nor has its levels dropped.
    if (keptByWatch(wireName)) {
        spdlog::info("unsub {} left out: kept live without a window", wireName);
        return;
    }
    spdlog::info("unsub {}", wireName);
    sendFrame(unsubFrame(wireName));
    dropUnsubscribed(wireName);
}

QDate historyToday() {
    return todayQuery() ? todayQuery()() : QDate::currentDate();
}

void setHistoryToday(std::function<QDate()> query) {
    todayQuery() = std::move(query);
}

QDate referenceDay(QDate today) {
    const int weekday = today.dayOfWeek();
    // Qt numbers Monday 1 to Sunday 7: Saturday goes back (6 - 5 + 7) % 7 = 1 day, Sunday 2 and
    // Monday 3, each to the Friday before.
    if (weekday == Qt::Saturday || weekday == Qt::Sunday || weekday == Qt::Monday) {
        return today.addDays(-((weekday - Qt::Friday + 7) % 7));
    }
    return today;
}

QCoro::Task<> sendHistoryCmd(Symbol &symbol, QString unsubName) {
    // Clearing the name keeps it out of both the update command and dropUnsubscribed.
    if (keptByWatch(unsubName)) {
        spdlog::info("{} keeps its live minutes: kept live without a window", unsubName);
        unsubName.clear();
    }
    // Completing the updater keeps anything waiting on it from waiting on a command never sent.
    if (!appData.isConnected()) {
        completeUpdater(symbol);
        spdlog::info("stop sending update cmd for {}", symbol.mName);
        co_return;
    }
    // With no stored minutes nothing is sent and the updater is left as it is.
    if (symbol.mT1Bars.empty()) {
        spdlog::warn("no bars! {}", symbol.mName);
        co_return;
    }
    int64_t from = symbol.mT1Bars.back().mDateTime;
    symbol.mM15Pending = false;
    if (symbol.mWindow != nullptr) {
        symbol.mWindow->setStatusText(text(u"msg", u"background_pull"));
        symbol.mWindow->redraw();
    }
    const QDate reference = referenceDay(historyToday());
    // The stored date part is compared as a yyyyMMdd number: on a Monday, a last minute from the
    // Friday before needs no fill, one from Thursday does.
    if (from / 1000000 < reference.toString(QStringLiteral("yyyyMMdd")).toLongLong()) {
        const std::weak_ptr<int> alive = symbol.aliveToken();
        from = co_await fillGap(symbol, from);
        if (alive.expired()) {
            co_return;
        }
    }
    // The extras belong to the opening, not to a loop: a window's own loop, started while the
    // opening still waited for the other windows' bars, may well send its first command.
    if (sendFrame(updateFrame(symbol.normalizedName(), from, unsubName)) && takeOpeningExtras()) {
        sendExtras();
    }
    // Levels are dropped even when the update command could not be sent.
    dropUnsubscribed(unsubName);
}
