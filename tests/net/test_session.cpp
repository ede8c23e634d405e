#include "../logcapture.h"
#include "core/barfile.h"
#include "core/deviceidentity.h"
#include "core/protocolsettings.h"
#include "core/stophandle.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "net/httprequest.h"
#include "net/livelink.h"
#include "net/livestream.h"
#include "net/loginreply.h"
#include "net/protectedfile.h"
#include "net/securestore.h"
#include "net/session.h"
#include "net/sessionhooks.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"
#include "sessionfixture.h"

#include <QFile>
#include <QTimer>

#include <csignal>
#include <utility>

namespace {

// The token of a sign-in reply goes into every request's header: one that could break the header
// apart, or no token at all, refuses the reply.
TEST(LoginReply, OnlyAUsableTokenIsTaken) {
    struct Case {
        const char *body;
        const char *token; // nullptr: refused
        const char *userId;
    };

    const Case cases[] = {
        {R"({"token":"3fa85f64a1b2","id":42,"email":"a@example.com"})", "3fa85f64a1b2", "42"},
        {R"({"token":"3fa85f64a1b2","id":"17"})", "3fa85f64a1b2", "17"},
        {R"({"token":"3fa8\r\nX-Other: 1"})", nullptr, ""},
        {R"({"token":"with space"})", nullptr, ""},
        {R"({"token":"caf\u00e9"})", nullptr, ""},
        {R"({"token":""})", nullptr, ""},
        {R"({"token":7})", nullptr, ""},
        {R"(["token"])", nullptr, ""},
        {"not json", nullptr, ""},
    };
    for (const Case &c : cases) {
        const std::optional<LoginReply> reply = parseLoginReply(QByteArray(c.body));
        ASSERT_EQ(reply.has_value(), c.token != nullptr) << c.body;
        if (reply) {
            EXPECT_EQ(reply->mToken, QLatin1String(c.token)) << c.body;
            EXPECT_EQ(reply->mUserId, QLatin1String(c.userId)) << c.body;
        }
    }
    EXPECT_TRUE(parseLoginReply("{\"token\":\"" + QByteArray(MAX_TOKEN_CHARS, 'a') + "\"}"));
    EXPECT_FALSE(parseLoginReply("{\"token\":\"" + QByteArray(MAX_TOKEN_CHARS + 1, 'a') + "\"}"));
}

// The keys an account store was given, in order, and their last values.
class RecordingStore : public SecureStore {
public:
    void write(const QString &key, const QString &value) override {
        mKeys << key;
        mValues[key] = value;
    }

    std::optional<QString> read(const QString &key) override {
        const auto found = mValues.find(key);
        return found == mValues.end() ? std::nullopt : std::optional<QString>(found->second);
    }

    QStringList mKeys;
    std::map<QString, QString> mValues;
};

class Session : public SessionFixture {
protected:
    bool signInByEmail(SignInUi ui = {}, const QString &provider = QStringLiteral("E")) {
        return QCoro::waitFor(authenTo(host(), ui, provider));
    }

    bool connectedWithHistory(Symbol &symbol) {
        return waitUntil([&] {
            return appData.isConnected() && symbol.mUpdaterScheduler && symbol.mUpdaterScheduler->isCompleted();
        });
    }

    // Pairs this desktop's identity with the demo account, as the phone's pairing screen does.
    void pairDesktop() {
        const QByteArray phone = signIn(mServer.port(), QStringLiteral("phone-pair"));
        nlohmann::ordered_json pair{{"desktop_id", generateMd5(appData.mDeviceID).toStdString()},
                                    {"desktop_os", "lin"}};
        ASSERT_EQ(post(mServer.port(), QStringLiteral("/setdesktopid"), pair, phone).mStatus, 200);
    }
};

TEST_F(Session, EmailSignInOpensTheStreamAndNeverLogsSecrets) {
    startServer();
    Symbol &symbol = *chartWith(QStringLiteral("VNM")).mSymbol;
    const int64_t first = symbol.mT1Bars.front().mDateTime;
    LogCapture log;
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(connectedWithHistory(symbol));
    EXPECT_FALSE(appData.mToken.isEmpty());
    EXPECT_EQ(appData.mUserId, QString::number(ACCOUNT_ID));
    EXPECT_EQ(appData.mProvider, QStringLiteral("E"));
    EXPECT_EQ(appData.mEmail, QString::fromLatin1(ACCOUNT_EMAIL)); // the reply's e-mail does not replace it
    // The bar block reached the symbol and its history file.
    ASSERT_GT(symbol.mT1Bars.size(), 1U);
    EXPECT_GT(symbol.mT1Bars.back().mDateTime, first);
    const auto stored = readLastBar(mDir.filePath(QStringLiteral("VNM")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mDateTime, symbol.mT1Bars.back().mDateTime);
    // One history command, carrying the extras of the first command after the opening.
    EXPECT_EQ(serverLogged(QStringLiteral("ws command updatev3")), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getana")), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getsiggen")), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getdashboard")), 1);
    EXPECT_TRUE(log.contains("login success"));
    EXPECT_TRUE(log.contains("API for mobile only!"));
    EXPECT_FALSE(log.contains(appData.mToken.toStdString()));
    EXPECT_FALSE(log.contains(ACCOUNT_PASSWORD));
    EXPECT_FALSE(log.contains(
        posEncode(QString(appData.mEmail + u'|' + appData.mDeviceID + u'|' + appData.mPsw)).toStdString()));
    EXPECT_FALSE(appData.mBusyAuthenLogin);

    // Live lines reach the symbol whose history arrived; a name no window consumes is dropped.
    const Bar last = symbol.mT1Bars.back();
    const QString stamp = QString::number(last.mDateTime / 1000000 - 20000000) +
                          QString::number(last.mDateTime % 1000000 + 100).rightJustified(6, u'0');
    onTextFrame(stamp + QStringLiteral(";VNM;%1;%1;%1;%1;77\n").arg(last.mClose) + stamp +
                QStringLiteral(";FPT;90;91;89;90;5"));
    EXPECT_EQ(symbol.mT1Bars.back().mDateTime, last.mDateTime + 100);
    EXPECT_TRUE(waitUntil([this] { return serverLogged(QStringLiteral("ws command unsub")) == 1; }, 5000));
}

TEST_F(Session, PhoneSocialSignInStoresTheAccountInOrder) {
    startServer();
    setFormFactor(FormFactor::Phone);
    auto store = std::make_shared<RecordingStore>();
    installSecureStore(store);
    // What the social sign-in adapter hands over: the account's address and the provider's code.
    appData.mEmail = QStringLiteral("trader@gmail.com");
    appData.mPsw = QStringLiteral("G");
    ASSERT_TRUE(signInByEmail({}, QStringLiteral("G")));
    EXPECT_EQ(store->mKeys,
              (QStringList{QStringLiteral("email"), QStringLiteral("userId"), QStringLiteral("trader@gmail.com"),
                           QStringLiteral("psw"), QStringLiteral("displayName"), QStringLiteral("photoUrl"),
                           QStringLiteral("manualLogin"), QStringLiteral("api_token")}));
    EXPECT_EQ(store->mValues[QStringLiteral("trader@gmail.com")], QStringLiteral("G"));
    EXPECT_EQ(store->mValues[QStringLiteral("api_token")], appData.mToken);
    EXPECT_EQ(store->mValues[QStringLiteral("manualLogin")], QStringLiteral("0"));
    // Without chart windows the connection opens and the start-up work is skipped.
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }));
}

TEST_F(Session, PhoneStoreWithoutPlatformStoreIsAnEncryptedFile) {
    EXPECT_EQ(secureStore(), nullptr); // desktops keep no credentials
    setFormFactor(FormFactor::Phone);
    const auto store = secureStore();
    ASSERT_NE(store, nullptr);
    store->write(QStringLiteral("psw"), QStringLiteral("p=a%ss\nword"));
    store->write(QStringLiteral("email"), QStringLiteral("a@b.c"));
    EXPECT_EQ(store->read(QStringLiteral("psw")), QStringLiteral("p=a%ss\nword"));
    EXPECT_EQ(store->read(QStringLiteral("email")), QStringLiteral("a@b.c"));
    EXPECT_FALSE(store->read(QStringLiteral("api_token")));
    QFile file(mDir.filePath(QStringLiteral("account.md5")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("a@b.c"));
    EXPECT_FALSE(bytes.contains("word"));
}

TEST_F(Session, AccountTheServerMadeNamesItselfInTheReply) {
    startServer();
    ASSERT_TRUE(signInByEmail());
    logOut();
    // The same phone without an address: the server finds the account by the device.
    appData.mToken.clear();
    appData.mEmail.clear();
    appData.mPsw.clear();
    ASSERT_TRUE(signInByEmail());
    EXPECT_EQ(appData.mEmail, QString::fromLatin1(ACCOUNT_EMAIL));
    EXPECT_EQ(appData.mPsw, QString::fromLatin1(ACCOUNT_PASSWORD));
    EXPECT_EQ(appData.mProvider, QStringLiteral("E"));
    // An unknown phone without an address is refused; the call still succeeds, without a token.
    logOut();
    appData.mToken.clear();
    appData.mEmail.clear();
    appData.mDeviceID = QStringLiteral("phone-unknown");
    ASSERT_TRUE(signInByEmail());
    EXPECT_TRUE(appData.mNoEmailRefused);
    EXPECT_TRUE(appData.mToken.isEmpty());
    EXPECT_FALSE(appData.isConnected());
}

TEST_F(Session, RefusedPasswordIsAFailureToldWithItsStatus) {
    startServer();
    appData.mPsw = QStringLiteral("wrong");
    EXPECT_FALSE(signInByEmail({true, true}));
    EXPECT_EQ(appData.mAuthenLoginCounter, 1);
    EXPECT_TRUE(appData.mToken.isEmpty());
    EXPECT_FALSE(appData.mBusyAuthenLogin);
    ASSERT_FALSE(mPresenter->mToasts.isEmpty());
    EXPECT_TRUE(mPresenter->mToasts.last().startsWith(QStringLiteral("401 ")));
}

TEST_F(Session, SignInFailsOverAfterTwoFailuresAgainstTheDefaultHost) {
    startServer();
    setDefaultRequestTimeout(std::chrono::milliseconds(3000));
    appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
    appData.mRelayList = {QString::fromLatin1(DEFAULT_DATA_HOST), host()};
    LogCapture log;
    QCoro::waitFor(authenV8({}, QStringLiteral("E")));
    setDefaultRequestTimeout(std::chrono::milliseconds(30000));
    EXPECT_EQ(appData.mServer, host());
    EXPECT_FALSE(appData.mToken.isEmpty());
    EXPECT_EQ(appData.mAuthenLoginCounter, 0);
    EXPECT_EQ(serverLogged(QStringLiteral("/login account")), 1);
}

TEST_F(Session, NoNetworkAlertsAndSendsNothing) {
    startServer();
    setConnectivityQuery([] { return false; });
    QCoro::waitFor(authenV8({true, false}, QStringLiteral("E")));
    EXPECT_EQ(mPresenter->mDialogs.size(), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("/login")), 0);
}

TEST_F(Session, PairedDesktopSignsInByItsDevice) {
    startServer();
    appData.mDeviceID = QStringLiteral("desktop-machine-1");
    appData.mUserId = QString::number(ACCOUNT_ID);
    Symbol &symbol = *chartWith(QStringLiteral("FPT")).mSymbol;
    appData.mRelayList = {host(), QStringLiteral("127.0.0.1:1")};
    // Not paired yet: refused, told, and another host is tried.
    QCoro::waitFor(authenDesktop(true));
    EXPECT_TRUE(appData.mToken.isEmpty());
    ASSERT_FALSE(mPresenter->mToasts.isEmpty());
    EXPECT_TRUE(mPresenter->mToasts.last().startsWith(QStringLiteral("401 ")));
    EXPECT_EQ(appData.mServer, QStringLiteral("127.0.0.1:1"));
    appData.mServer = host();
    pairDesktop();
    LogCapture log;
    QCoro::waitFor(authenDesktop());
    EXPECT_FALSE(appData.mToken.isEmpty());
    EXPECT_EQ(appData.mDesktopAuthenTick, appData.mTick);
    ASSERT_TRUE(connectedWithHistory(symbol));
    EXPECT_FALSE(log.contains(appData.mToken.toStdString()));
    EXPECT_FALSE(log.contains(appData.mDeviceID.toStdString()));
    EXPECT_FALSE(log.contains(generateMd5(appData.mDeviceID).toStdString()));
}

TEST_F(Session, DesktopWithoutDeviceIdentityStops) {
    appData.mDeviceID.clear();
    appData.mUserId = QString::number(ACCOUNT_ID);
    setDeviceIdQuery([] { return QString(); });
    LogCapture log;
    QCoro::waitFor(authenDesktop(true));
    setDeviceIdQuery({});
    EXPECT_TRUE(log.contains("no device id"));
    EXPECT_EQ(mPresenter->mToasts, QStringList{QStringLiteral("error 005, please contact support")});
    EXPECT_FALSE(appData.mBusyAuthenLogin);
}

TEST_F(Session, LogInWithoutTokenDoesNothing) {
    QCoro::waitFor(logIn());
    EXPECT_FALSE(appData.mBusyAuthenLogin);
    EXPECT_EQ(appData.mChannel, nullptr);
}

struct RefusalCase {
    int64_t ticksSinceDesktopSignIn;
    bool tokenKept;
    const char *toastKey;
};

TEST_F(Session, RefusedHandshakeKeepsAFreshTokenAndDropsAnOldOne) {
    startServer({QStringLiteral("--refuse-token")});
    const RefusalCase cases[] = {{30, true, "wait"}, {200, false, "authen_required"}};
    for (const auto &c : cases) {
        appData.mServer = host();
        appData.mRelayList = {host(), QStringLiteral("127.0.0.1:1")};
        appData.mToken = QStringLiteral("a-token-the-server-refuses");
        appData.mDesktopAuthenTick = appData.mTick - c.ticksSinceDesktopSignIn;
        mPresenter->mToasts.clear();
        LogCapture log;
        QCoro::waitFor(logIn());
        EXPECT_FALSE(appData.isConnected());
        EXPECT_FALSE(appData.mBusyAuthenLogin);
        EXPECT_EQ(!appData.mToken.isEmpty(), c.tokenKept) << c.ticksSinceDesktopSignIn;
        // A fresh token means the host has not heard of it: another host is tried.
        EXPECT_EQ(appData.mServer != host(), c.tokenKept) << c.ticksSinceDesktopSignIn;
        EXPECT_TRUE(mPresenter->mToasts.contains(text(u"msg", QString::fromLatin1(c.toastKey))));
        EXPECT_FALSE(log.contains("a-token-the-server-refuses"));
    }
}

struct LogoutCase {
    int64_t ticksAfterOpening;
    bool signedOut;
};

TEST_F(Session, LogoutOrderIsIgnoredRightAfterOpening) {
    const LogoutCase cases[] = {{10, false}, {20, true}};
    startServer({QStringLiteral("--logout-after"), QStringLiteral("1")});
    chartWith(QStringLiteral("VNM"));
    for (const auto &c : cases) {
        appData.mTick = 1000;
        appData.mManualLogin = false;
        mPresenter->mDialogs.clear();
        ASSERT_TRUE(signInByEmail());
        ASSERT_TRUE(waitUntil([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }));
        appData.mTick += c.ticksAfterOpening;
        waitUntil([] { return !appData.isConnected(); }, 3000);
        EXPECT_EQ(!appData.isConnected(), c.signedOut) << c.ticksAfterOpening;
        EXPECT_EQ(appData.mManualLogin, c.signedOut);
        EXPECT_EQ(mPresenter->mDialogs.size(), c.signedOut ? 1 : 0);
        logOut();
        appData.mToken.clear();
    }
}

TEST_F(Session, ServerClosingTheSocketSignsOutOfTheStream) {
    startServer({QStringLiteral("--drop-ws-after"), QStringLiteral("1")});
    LogCapture log;
    chartWith(QStringLiteral("VNM"));
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(waitUntil([] { return appData.isConnected(); }));
    ASSERT_TRUE(waitUntil([] { return !appData.isConnected(); }, 5000));
    // Qt reports the server's close as the connection's first error, which ends the listening.
    EXPECT_TRUE(log.contains("ws closed") || log.contains("The remote host closed the connection")) << log.text();
    EXPECT_EQ(appData.mChannel, nullptr);
    EXPECT_FALSE(appData.mToken.isEmpty()); // a dropped connection keeps the session
}

TEST_F(Session, SilentConnectionFailsAtTheKeepAliveDeadline) {
    startServer();
    sessionTimings().keepAlive = std::chrono::milliseconds(200);
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(waitUntil([] { return appData.isConnected(); }));
    LogCapture log;
    // A stopped server process keeps the socket open but answers nothing.
    ::kill(static_cast<pid_t>(mServer.processId()), SIGSTOP);
    const bool failed = waitUntil([] { return !appData.isConnected(); }, 5000);
    ::kill(static_cast<pid_t>(mServer.processId()), SIGCONT);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(log.contains("no answer to the keep-alive"));
}

struct UnansweredCase {
    bool quiet;   // no frame arrives between passes
    int commands; // history commands sent before pass 5 closes the connection
};

TEST_F(Session, UnansweredUpdatesCloseTheConnectionAtPassFive) {
    startServer({QStringLiteral("--ignore-updatev3")});
    sessionTimings().updateInterval = std::chrono::milliseconds(200);
    const UnansweredCase cases[] = {{true, 5}, {false, 1}};
    for (const auto &c : cases) {
        mRegistry.mWindows.clear();
        chartWith(QStringLiteral("VNM"));
        const int before = serverLogged(QStringLiteral("ws command updatev3"));
        // The server still answers the extras of the first command; past that, the clock makes the
        // connection look silent for a long time, or freshly fed, whatever arrives.
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [quiet = c.quiet] {
            appData.mTick += 5;
            appData.mLastDataTick = quiet ? appData.mTick - 100 : appData.mTick;
        });
        clock.start(10);
        LogCapture log;
        ASSERT_TRUE(signInByEmail());
        ASSERT_TRUE(waitUntil([] { return appData.isConnected(); }));
        ASSERT_TRUE(waitUntil([] { return !appData.isConnected(); }, 10000));
        EXPECT_TRUE(log.contains("stop uncompleted update cmd"));
        waitUntil([&] { return serverLogged(QStringLiteral("ws command updatev3")) - before >= c.commands; }, 2000);
        EXPECT_EQ(serverLogged(QStringLiteral("ws command updatev3")) - before, c.commands) << c.quiet;
        appData.mToken.clear();
    }
}

TEST_F(Session, OneUpdateLoopPerSymbolAndNoSecondLoop) {
    startServer({QStringLiteral("--ignore-updatev3")});
    sessionTimings().updateInterval = std::chrono::milliseconds(60000);
    Symbol &first = *chartWith(QStringLiteral("VNM")).mSymbol;
    Symbol &second = *chartWith(QStringLiteral("VNM")).mSymbol;
    Symbol &other = *chartWith(QStringLiteral("FPT")).mSymbol;
    LogCapture log;
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }));
    ASSERT_TRUE(first.mUpdaterScheduler && other.mUpdaterScheduler);
    EXPECT_EQ(second.mUpdaterScheduler, nullptr);
    EXPECT_NE(first.mUpdaterScheduler, other.mUpdaterScheduler);
    const auto loop = first.mUpdaterScheduler;
    // Reopening while the loops still wait for their next pass keeps them.
    ASSERT_TRUE(waitUntil([this] { return serverLogged(QStringLiteral("ws command updatev3")) == 2; }, 5000));
    logOut();
    QCoro::waitFor(logIn());
    EXPECT_EQ(first.mUpdaterScheduler, loop);
    EXPECT_EQ(log.text().find("avoid duplicated periodic") != std::string::npos, true);
}

// A window that finished loading while the handshake runs starts its update loop then. Its first
// command must reach the server once the socket is open: the interval here is a minute, so any
// command within the wait is that first one, not a retry.
TEST_F(Session, AnUpdateLoopStartedDuringTheHandshakeSendsWhenTheLinkOpens) {
    startServer();
    sessionTimings().updateInterval = std::chrono::milliseconds(60000);
    Symbol &symbol = *chartWith(QStringLiteral("VNM")).mSymbol;
    appData.mToken = QString::fromLatin1(signIn(mServer.port()));
    ASSERT_FALSE(appData.mToken.isEmpty());
    LogCapture log;
    QCoro::Task<> opening = logIn();
    EXPECT_FALSE(appData.isConnected()) << "a socket still opening is not the connection";
    symbol.mUpdaterScheduler = startUpdateLoop(symbol, QString());
    QCoro::waitFor(std::move(opening));
    EXPECT_TRUE(waitUntil([this] { return serverLogged(QStringLiteral("ws command updatev3")) == 1; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return symbol.mT1Bars.size() > 1; }, 5000)) << "the history arrived";
    EXPECT_FALSE(log.contains("send failed"));
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getdashboard")), 1);
}

// A sign-out while the handshake runs withdraws the opening: the host did nothing wrong, so it is
// neither counted as a failure nor left for another one.
TEST_F(Session, ASignOutDuringTheHandshakeCountsNoFailure) {
    startServer();
    chartWith(QStringLiteral("VNM"));
    appData.mToken = QString::fromLatin1(signIn(mServer.port()));
    ASSERT_FALSE(appData.mToken.isEmpty());
    const QString server = appData.mServer;
    appData.mRelayList = {server, QStringLiteral("127.0.0.1:1")};
    QCoro::Task<> opening = logIn();
    ASSERT_TRUE(liveLinkInUse());
    ASSERT_FALSE(appData.isConnected());
    logOut();
    QCoro::waitFor(std::move(opening));
    EXPECT_EQ(appData.mAuthenLoginCounter, 0);
    EXPECT_EQ(appData.mServer, server);
    EXPECT_FALSE(appData.mBusyAuthenLogin);
    EXPECT_FALSE(appData.isConnected());
}

// The windows' own loops are running when the opening comes to start its loops (the server leaves
// their commands unanswered, so they keep running): the extras still go out once, with the first
// command of the opening, and the dashboard arrives.
TEST_F(Session, TheFirstCommandOfAnOpeningBringsTheDashboardWhateverLoopSendsIt) {
    startServer({QStringLiteral("--ignore-updatev3")});
    sessionTimings().updateInterval = std::chrono::milliseconds(60000);
    sessionTimings().symbolLoadWait = std::chrono::milliseconds(10000);
    int dashboards = 0;
    sessionHooks().makeDashboard = [&dashboards](const QString &) -> std::shared_ptr<SiteDashboard> {
        ++dashboards;
        return nullptr;
    };
    appData.mDeviceID = QStringLiteral("desktop-machine-2");
    appData.mUserId = QString::number(ACCOUNT_ID);
    pairDesktop();
    Symbol &first = *chartWith(QStringLiteral("VNM")).mSymbol;
    Symbol &second = *chartWith(QStringLiteral("FPT")).mSymbol;
    // Both windows are still loading from disk when the sign-in starts.
    const std::vector<Bar> firstBars = std::exchange(first.mT1Bars, {});
    const std::vector<Bar> secondBars = std::exchange(second.mT1Bars, {});
    LogCapture log;
    QCoro::Task<> signingIn = authenDesktop();
    EXPECT_TRUE(waitUntil([] { return appData.isConnected(); }, 10000));
    EXPECT_TRUE(appData.mBusyAuthenLogin) << "the opening still waits for the windows' bars";
    // Their loads end now, and each window starts its own loop, as a chart window does.
    first.mT1Bars = firstBars;
    first.mUpdaterScheduler = startUpdateLoop(first, QString());
    second.mT1Bars = secondBars;
    second.mUpdaterScheduler = startUpdateLoop(second, QString());
    QCoro::waitFor(std::move(signingIn));
    EXPECT_TRUE(log.contains("avoid duplicated periodic"));
    EXPECT_TRUE(waitUntil([&] { return dashboards == 1; }, 5000));
    EXPECT_EQ(serverLogged(QStringLiteral("ws command updatev3")), 2);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getana")), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getsiggen")), 1);
    EXPECT_EQ(serverLogged(QStringLiteral("ws command getdashboard")), 1);
}

struct GapCase {
    QDate today;
    bool overHttp; // the last stored minute is Friday's
};

TEST_F(Session, GapBeforeTheLastTradingDayIsFilledOverHttpFirst) {
    startServer();
    const GapCase cases[] = {{QDate(2024, 1, 7), false}, {QDate(2024, 1, 8), false}, {QDate(2024, 1, 9), true}};
    for (const auto &c : cases) {
        setHistoryToday([today = c.today] { return today; });
        mRegistry.mWindows.clear();
        FakeWindow &window = chartWith(QStringLiteral("VNM"));
        const int64_t first = window.mSymbol->mT1Bars.back().mDateTime;
        const int before = serverLogged(QStringLiteral("POST /update "));
        LogCapture log;
        ASSERT_TRUE(signInByEmail());
        ASSERT_TRUE(connectedWithHistory(*window.mSymbol));
        EXPECT_EQ(serverLogged(QStringLiteral("POST /update ")) - before, c.overHttp ? 1 : 0)
            << c.today.toString().toStdString();
        EXPECT_EQ(log.contains("bars via http"), c.overHttp);
        EXPECT_GT(window.mSymbol->mT1Bars.back().mDateTime, first);
        EXPECT_FALSE(window.mLoading);
        EXPECT_EQ(window.mStatusTexts.contains(text(u"msg", u"background_pull")), true);
        logOut();
        appData.mToken.clear();
    }
}

TEST_F(Session, SymbolThatNeverLoadsDoesNotBlockTheOpening) {
    startServer();
    mRegistry.add(QStringLiteral("VNM")); // no bars, and nobody loads them
    LogCapture log;
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(waitUntil([] { return appData.isConnected() && !appData.mBusyAuthenLogin; }, 5000));
    EXPECT_TRUE(log.contains("wait for symbol loading"));
    EXPECT_TRUE(log.contains("symbols still loading"));
}

} // namespace
