/*
 * Signs the user in and keeps the live connection running. An HTTP sign-in ("/login" with the
 * account, or "/desktoplogin" with the device's digest) sets the session token; logIn then opens
 * the live link, and startSession refreshes the adjustments, waits for the charts' bars and starts
 * one update loop per distinct symbol. appData.mBusyAuthenLogin is the shared guard: each step
 * sets it while it works and clears it before handing on, because logIn returns at once while it
 * is set. Errors and closes of the live link end in logOut, and a refused handshake either clears
 * the token or, for a fresh desktop token, moves to another host.
 */
#include "session.h"

#include "adjinfoupdate.h"
#include "appconfrequest.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/deviceidentity.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "httprequest.h"
#include "livelink.h"
#include "livestream.h"
#include "loginreply.h"
#include "periodic.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"
#include "presenter.h"
#include "protectedfile.h"
#include "securestore.h"
#include "serverselection.h"
#include "sessionhooks.h"
#include "versioncheck.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QWebSocket>

#include <set>
#include <utility>

namespace {

constexpr int SNACK_MILLISECONDS = 5000;
constexpr int WAIT_TOAST_MILLISECONDS = 3000;
// How many ticks after the desktop token was issued a refused handshake still counts as a host
// that has not heard of the token yet.
constexpr int64_t FRESH_DESKTOP_TOKEN_TICKS = 61;
constexpr int ADJUSTMENT_ATTEMPTS = 8;
// Passes 0 to 4 may send the update command; pass 5 gives up and signs out.
constexpr int LAST_UPDATE_PASS = 5;
// From pass 1 on, the command is sent again only after this many ticks without data.
constexpr int64_t QUIET_TICKS = 19;
constexpr std::chrono::milliseconds SYMBOL_POLL{100};
constexpr qsizetype MAC_SOURCE_LENGTH = 12;

// Without a store, as on desktops, the credential is simply not kept.
void storeCredential(const QString &key, const QString &value) {
    if (const auto store = secureStore()) {
        store->write(key, value);
    }
}

// The error as the user may read it: without the data hosts' domain.
QString shownError(QString error) {
    return error.remove(QLatin1String(DATA_HOST_DOMAIN));
}

void snack(const QString &message) {
    presenter()->showToast(message, SNACK_MILLISECONDS);
}

void storeAccount() {
    if (!isMobile()) {
        spdlog::error("API for mobile only!");
        return;
    }
    const QString provider = appData.mProvider.value_or(QString());
    storeCredential(QStringLiteral("email"), appData.mEmail);
    storeCredential(QStringLiteral("userId"), appData.mUserId);
    spdlog::info("write provider {}", provider);
    // The provider is kept under the account's e-mail as its key, not under a fixed name.
    storeCredential(appData.mEmail, provider);
    storeCredential(QStringLiteral("psw"), appData.mPsw);
    storeCredential(QStringLiteral("displayName"), appData.mDisplayName);
    storeCredential(QStringLiteral("photoUrl"), appData.mPhotoUrl);
    storeCredential(QStringLiteral("manualLogin"), appData.mManualLogin ? QStringLiteral("1") : QStringLiteral("0"));
    storeCredential(QStringLiteral("api_token"), appData.mToken);
}

QCoro::Task<int> pullAnaSiggen() {
    if (!sessionHooks().pullAnaSiggen) {
        co_return 0;
    }
    co_return co_await sessionHooks().pullAnaSiggen();
}

// No co_await as the right operand of && or ||: GCC 12 then resumes a dangling frame when the
// awaited task completes.
QCoro::Task<> loadTopics() {
    if (!sessionHooks().getTopics) {
        co_return;
    }
    const bool loaded = co_await sessionHooks().getTopics();
    if (!loaded) {
        co_await sessionHooks().getTopics();
    }
}

// A "/login" that answered 200: the session takes the account's token; the failures of the work
// that follows.
QCoro::Task<int> acceptLogin(LoginReply reply, QString provider) {
    // The failed sign-in counter restarts, and the token and user id are set before the loads
    // below.
    appData.mAuthenLoginCounter = 0;
    appData.mToken = reply.mToken;
    appData.mUserId = reply.mUserId;
    co_await loadTopics();
    appData.mProvider = provider;
    if (appData.mEmail.isEmpty()) {
        // An account the server made (through desktop pairing) names itself here.
        appData.mEmail = reply.mEmail;
        appData.mPsw = reply.mPsw;
        // A two-character psw value is taken as the provider itself; any other value makes the
        // provider "E".
        appData.mProvider = reply.mPsw.size() == 2 ? reply.mPsw : QStringLiteral("E");
    }
    // Stored only after the e-mail is filled in, so an account the server made is kept complete.
    storeAccount();
    spdlog::info("login success");
    co_await loadAppConf();
    if (!homeIsCurrent() && sessionHooks().closeTopScreen) {
        sessionHooks().closeTopScreen();
    }
    // The callers count this result as failures, so 0 means the whole sign-in went through.
    co_return co_await pullAnaSiggen();
}

nlohmann::ordered_json loginBody() {
    const QString device = getDeviceId();
    nlohmann::ordered_json body;
    body["email"] = appData.mEmail.toStdString();
    body["mobile_device_id"] = device.toStdString();
    body["desktop_id"] = posEncode(QString(appData.mEmail + u'|' + device + u'|' + appData.mPsw)).toStdString();
    return body;
}

HttpOptions signInOptions(const QString &host) {
    HttpOptions options;
    options.token = HttpOptions::Token::None;
    // A development server is always asked directly, whatever host the caller names.
    options.host = isDevHost(appData.mServer) ? appData.mServer : host;
    return options;
}

// Yields a failure count: 1 for an unusable reply or a failed request, 0 for the 401 case below,
// and otherwise whatever acceptLogin counts.
QCoro::Task<int> requestLogin(QString server, SignInUi ui, QString provider) {
    const HttpResult reply = co_await postRequest(QStringLiteral("/login"), loginBody(), signInOptions(server));
    if (reply.status == 200) {
        const auto accepted = parseLoginReply(reply.body);
        co_return accepted ? co_await acceptLogin(*accepted, provider) : 1;
    }
    // A 401 for an account without an e-mail is not counted as a failure. Only mNoEmailRefused
    // records it, and authenTo goes on to start logIn.
    if (reply.status == 401 && appData.mEmail.isEmpty()) {
        spdlog::warn("/login refused an account without e-mail ({} bytes)", reply.body.size());
        appData.mNoEmailRefused = true;
        co_return 0;
    }
    ++appData.mAuthenLoginCounter;
    spdlog::error("/login failed: {} {} {}", reply.status, reply.reason, reply.error);
    if (ui.feedback) {
        snack(QString::number(reply.status) + u' ' + reply.reason);
    }
    co_return 1;
}

// Several windows may show the same symbol name, so only the first Symbol of each name is kept and
// each name gets one loop.
std::vector<Symbol *> distinctSymbols() {
    std::vector<Symbol *> distinct;
    std::set<QString> seen;
    for (Symbol *symbol : appData.symbols()) {
        if (seen.insert(symbol->mName).second) {
            distinct.push_back(symbol);
        }
    }
    return distinct;
}

// The windows' symbols and those the watch keeps live without a window: a watchlist or an alert
// wants its updates even when no chart is open.
bool hasSymbols() {
    return !appData.symbols().empty();
}

QCoro::Task<> updateAdjustments() {
    // Up to eight tries, one right after the other, with no pause between them.
    for (int attempt = 1; attempt <= ADJUSTMENT_ATTEMPTS; ++attempt) {
        if (co_await updateAdjInfo()) {
            co_return;
        }
    }
    spdlog::error("failed to update adjInfo");
}

// Gives the charts' first loads a bounded time to bring their bars: a symbol that never loads must
// not hold the opening up for good.
QCoro::Task<> waitForSymbols() {
    QElapsedTimer waited;
    waited.start();
    const auto loading = [] {
        const std::vector<Symbol *> symbols = appData.symbols();
        return std::any_of(symbols.begin(), symbols.end(), [](Symbol *s) { return s->mT1Bars.empty(); });
    };
    // Polls every 100 ms until every symbol has bars, the connection drops, or symbolLoadWait has
    // passed.
    while (loading() && appData.isConnected()) {
        if (waited.elapsed() >= sessionTimings().symbolLoadWait.count()) {
            spdlog::warn("symbols still loading; their updates start without their bars");
            co_return;
        }
        spdlog::info("wait for symbol loading");
        refreshHome();
        co_await QCoro::sleepFor(SYMBOL_POLL);
    }
}

struct UpdateLoop {
    // Expires with the symbol, so a pass never reaches a destroyed symbol through mSymbol.
    std::weak_ptr<int> mAlive;
    Symbol *mSymbol;
    // Weak, so the loop's state does not keep alive the handle that the symbol holds.
    std::weak_ptr<StopHandle> mHandle;
    QString mUnsubName; // dropped by the first command only
};

// Always returns true, so periodic never counts a failure; the loop ends only when its handle is
// completed or the connection closes.
QCoro::Task<bool> updatePass(std::shared_ptr<UpdateLoop> loop, int pass) {
    const auto handle = loop->mHandle.lock();
    // mAlive is checked first, so mSymbol is dereferenced only while the symbol exists. A symbol
    // whose scheduler is no longer this handle has moved on to another loop or to none.
    if (loop->mAlive.expired() || !handle || loop->mSymbol->mUpdaterScheduler != handle) {
        // The window closed or took another symbol: this loop has nothing left to ask for.
        if (handle) {
            handle->complete();
        }
        co_return true;
    }
    if (pass >= LAST_UPDATE_PASS) {
        spdlog::warn("stop uncompleted update cmd");
        handle->complete();
        logOut();
        refreshHome();
        co_return true;
    }
    // For example, with mTick at 100 and mLastDataTick at 90 the difference is 10, which is below
    // 19, so this pass sends nothing.
    if (pass >= 1 && appData.mTick - appData.mLastDataTick < QUIET_TICKS) {
        co_return true;
    }
    spdlog::info("{} update cmd shot {}", loop->mSymbol->mName, pass);
    // Only the first command sent drops unsubName; later commands take an empty name.
    const QString unsubName = std::exchange(loop->mUnsubName, QString());
    co_await sendHistoryCmd(*loop->mSymbol, unsubName);
    co_return true;
}

std::shared_ptr<StopHandle> startLoop(Symbol &symbol, QString unsubName) {
    auto loop = std::make_shared<UpdateLoop>(UpdateLoop{symbol.aliveToken(), &symbol, {}, std::move(unsubName)});
    symbol.mUpdaterScheduler =
        periodic(sessionTimings().updateInterval, [loop](int pass) { return updatePass(loop, pass); });
    // Set after periodic returns. The first pass waits a turn of the event loop, so it already
    // finds the handle here.
    loop->mHandle = symbol.mUpdaterScheduler;
    return symbol.mUpdaterScheduler;
}

void startUpdateLoops() {
    for (Symbol *symbol : distinctSymbols()) {
        // A symbol whose loop still runs keeps that loop, since a second one would send duplicate
        // commands.
        if (symbol->mUpdaterScheduler && !symbol->mUpdaterScheduler->isCompleted()) {
            spdlog::info("avoid duplicated periodic");
            continue;
        }
        spdlog::info("set periodic in login for {}", symbol->mName);
        startLoop(*symbol, QString());
    }
}

// The handshake failed: one count, and a move to another host unless the token was what the host
// refused (the error handler decides about that).
void openingFailed(const QString &error) {
    ++appData.mAuthenLoginCounter;
    spdlog::error("live connection not opened: {}", shownError(error));
    if (!isHandshakeRefusal(error)) {
        switchServerRandomly();
    }
    appData.mBusyAuthenLogin = false;
}

QCoro::Task<> startSession() {
    if (!hasSymbols()) {
        appData.mBusyAuthenLogin = false;
        co_return;
    }
    // Reaching the session clears the manual-login mark that forceLogOut sets.
    appData.mManualLogin = false;
    if (isMobile()) {
        storeCredential(QStringLiteral("manualLogin"), QStringLiteral("0"));
    }
    appData.mNetworking = true;
    // Both ticks start now, so the update loops' quiet-tick test counts from the opening.
    appData.mLoginTick = appData.mLastDataTick = appData.mTick;
    const QWebSocket *opened = appData.mChannel;
    co_await updateAdjustments();
    co_await waitForSymbols();
    // Loops start only if the connection survived the waits above.
    if (appData.isConnected()) {
        startUpdateLoops();
    }
    // When this connection failed meanwhile and another opening began, the flag is that one's.
    if (appData.mChannel == opened || appData.mChannel == nullptr) {
        appData.mBusyAuthenLogin = false;
    }
}

void resetRefusedToken(bool interactive);

void onLiveError(const QString &error, bool interactive) {
    // Ends every running update loop and clears each window's status text before telling the user.
    logOut();
    for (Symbol *symbol : appData.symbols()) {
        if (symbol->mUpdaterScheduler && !symbol->mUpdaterScheduler->isCompleted()) {
            symbol->mUpdaterScheduler->complete();
        }
        if (symbol->mWindow != nullptr) {
            symbol->mWindow->setStatusText(QString());
            symbol->mWindow->redraw();
        }
    }
    if (interactive) {
        snack(shownError(error));
    }
    spdlog::error("live connection: {}", shownError(error));
    if (isHandshakeRefusal(error)) {
        resetRefusedToken(interactive);
    }
}

void onLiveClosed(int closeCode) {
    spdlog::info("ws closed {}", closeCode);
    logOut();
}

void resetRefusedToken(bool interactive) {
    // For example, a desktop token issued at tick 1000 is still fresh at tick 1040 (40 < 61), so
    // the host changes and the token stays.
    if (appData.mTick - appData.mDesktopAuthenTick < FRESH_DESKTOP_TOKEN_TICKS) {
        // A token this fresh is not wrong; the host has not heard of it yet.
        presenter()->showToast(text(u"msg", u"wait"), WAIT_TOAST_MILLISECONDS);
        switchServerRandomly();
        appData.mBusyAuthenLogin = false;
        return;
    }
    spdlog::warn("reset token");
    appData.mToken.clear();
    if (isMobile()) {
        storeCredential(QStringLiteral("api_token"), QString());
    }
    presenter()->showToast(text(u"msg", u"authen_required"), DEFAULT_TOAST_MILLISECONDS);
    appData.mBusyAuthenLogin = false;
    // On phones the token is only cleared here; desktops start a new pairing at once.
    if (!isMobile()) {
        startDetached(authenDesktop(interactive), QStringLiteral("authenDesktop"));
    }
}

} // namespace

// One shared instance that is read at each use, so a change applies to the next loop or wait.
SessionTimings &sessionTimings() {
    static SessionTimings timings;
    return timings;
}

// Matches by substring on the error text, so any error that contains one of these phrases counts.
bool isHandshakeRefusal(const QString &error) {
    return error.contains(u"was not upgraded to websocket") || error.contains(u"HandshakeException") ||
           error.contains(u"Unhandled http status code");
}

QCoro::Task<bool> authenTo(QString server, SignInUi ui, QString provider) {
    appData.mBusyAuthenLogin = true;
    int failures = 0;
    try {
        failures += co_await requestLogin(server, ui, provider);
    } catch (const std::exception &error) {
        spdlog::error("authenTo: {}", error.what());
        ++failures;
    }
    // Cleared before logIn starts, because logIn returns at once while the flag is set.
    appData.mBusyAuthenLogin = false;
    if (failures != 0) {
        co_return false;
    }
    // Detached, so the caller learns only that the sign-in request succeeded, not whether the live
    // link opened.
    startDetached(logIn(ui.feedback && ui.interactive), QStringLiteral("logIn"));
    co_return true;
}

QCoro::Task<> authenV8(SignInUi ui, QString provider) {
    if (!appData.mToken.isEmpty() || appData.mMustUpgrade) {
        co_return;
    }
    if (!platformHasNetwork()) {
        co_await ackAlert(text(u"caption", u"error"), text(u"msg", u"no_connection"));
        co_return;
    }
    if (appData.isConnected()) {
        co_return;
    }
    // The user's chosen host (or --server) takes the built-in host's place.
    const QString defaultHost = appData.mHomeServer;
    // Two tries go to the home host. Then, if the server is still that host, it moves to a random
    // other relay when there is one, and the last try goes to whatever the server now is.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (co_await authenTo(defaultHost, ui, provider)) {
            co_return;
        }
    }
    if (appData.mServer == defaultHost) {
        switchServerRandomly();
    }
    co_await authenTo(appData.mServer, ui, provider);
}

QCoro::Task<> authenDesktop(bool interactive) {
    // Needs a user id from an earlier account sign-in, and yields to any sign-in already under
    // way.
    if (appData.isConnected() || appData.mMustUpgrade || appData.mUserId.isEmpty() || appData.mBusyAuthenLogin) {
        co_return;
    }
    const QString device = getDeviceId();
    if (device.isEmpty()) {
        spdlog::error("no device id");
        if (interactive) {
            presenter()->showToast(QStringLiteral("error 005, please contact support"), DEFAULT_TOAST_MILLISECONDS);
        }
        co_return;
    }
    appData.mBusyAuthenLogin = true;
    int failures = 0;
    try {
        const QString digest = generateMd5(device);
        nlohmann::ordered_json body;
        body["desktop_id"] = digest.toStdString();
        // The "mac" field is built from the first 12 hex digits of the device digest.
        body["mac"] = posEncode(QStringView(digest).first(MAC_SOURCE_LENGTH)).toStdString();
        // A user id that is not a number becomes 0 here.
        body["id"] = appData.mUserId.toLongLong();
        const HttpResult reply =
            co_await postRequest(QStringLiteral("/desktoplogin"), body, signInOptions(appData.mServer));
        const auto accepted = reply.status == 200 ? parseLoginReply(reply.body) : std::nullopt;
        if (accepted) {
            appData.mToken = accepted->mToken;
            // This tick lets resetRefusedToken treat an early handshake refusal as a host that has
            // not heard of the token yet.
            appData.mDesktopAuthenTick = appData.mTick;
            // A desktop keeps no token between runs, so the start-up load never reached the server.
            co_await loadAppConf();
            if (sessionHooks().reloadSymbolInfo) {
                co_await sessionHooks().reloadSymbolInfo();
            } else {
                spdlog::warn("symbol lists not refreshed: no symbol list code is installed");
            }
        } else {
            ++failures;
            spdlog::error("/desktoplogin failed: {} {} {}", reply.status, reply.reason, reply.error);
            if (interactive) {
                // When no HTTP answer came at all, the toast names the host and the transport
                // error instead of a status.
                presenter()->showToast(reply.responded ? QString::number(reply.status) + u' ' + reply.reason
                                                       : appData.mServer + u':' + reply.error,
                                       DEFAULT_TOAST_MILLISECONDS);
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("authenDesktop: {}", error.what());
        ++failures;
    }
    // The pull runs only after a successful sign-in, and its count decides between opening the
    // link and changing the host.
    if (failures == 0) {
        failures = co_await pullAnaSiggen();
    }
    appData.mBusyAuthenLogin = false;
    if (failures == 0) {
        co_await logIn(interactive);
    } else {
        // Any failure moves to a random other relay for the next try.
        switchServerRandomly();
    }
}

QCoro::Task<> logIn(bool interactive) {
    // Does nothing while another sign-in is busy, an upgrade is required, a live link is in use,
    // or there is no token.
    if (appData.mBusyAuthenLogin || appData.mMustUpgrade || liveLinkInUse() || appData.mToken.isEmpty()) {
        co_return;
    }
    if (interactive) {
        if (!platformHasNetwork()) {
            co_return;
        }
        appData.mNetworking = true;
    }
    appData.mBusyAuthenLogin = true;
    // Stays at zero until startSession stamps the opening tick.
    appData.mLastDataTick = 0;
    LiveLinkHandlers handlers{[interactive](const QString &error) { onLiveError(error, interactive); }, onLiveClosed};
    const LiveLinkOpening opening = co_await openLiveLink(std::move(handlers));
    if (opening.mWithdrawn) {
        // The sign-out that closed it has cleared the busy flag already; a newer sign-in may own it.
        spdlog::info("live connection withdrawn while opening");
        co_return;
    }
    if (opening.mFailure) {
        openingFailed(*opening.mFailure);
        co_return;
    }
    // A successful opening restarts the failure count, and startSession later clears the busy
    // flag.
    appData.mAuthenLoginCounter = 0;
    co_await startSession();
}

void logOut() {
    closeLiveLink();
    // Clearing the flag lets a new sign-in start right away.
    appData.mBusyAuthenLogin = false;
}

QCoro::Task<> forceLogOut() {
    logOut();
    if (isMobile()) {
        storeCredential(QStringLiteral("manualLogin"), QStringLiteral("1"));
    }
    appData.mManualLogin = true;
    // The home screen refreshes only after the alert is dismissed.
    co_await ackAlert(text(u"caption", u"warning"), text(u"msg", u"logout"));
    refreshHome();
}

// Unlike startUpdateLoops, this does not skip a symbol whose loop still runs. The new handle
// replaces the old one in mUpdaterScheduler, and the old loop completes itself on its next pass.
std::shared_ptr<StopHandle> startUpdateLoop(Symbol &symbol, QString unsubName) {
    return startLoop(symbol, std::move(unsubName));
}
