/*
 * Sets up and tears down the global client state around each session test. SetUp points appData at
 * a temporary folder and a signed-out demo account, installs the recording presenter, fixes the
 * history day and shortens the session timings. TearDown signs out and puts each of these fields
 * and hooks back to its default, so tests never see each other's state. startServer launches the
 * server process and aims appData.mServer at it. chartWith signs in a separate account directly
 * over HTTP and seeds a window and its history file with the first record of /update. waitUntil
 * pumps the event loop while it polls, because the asynchronous session code only moves forward
 * when events are processed.
 */
#include "sessionfixture.h"

#include "core/barfile.h"
#include "core/protocolsettings.h"
#include "core/symbol.h"
#include "net/livestream.h"
#include "net/securestore.h"
#include "net/session.h"
#include "net/sessionhooks.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

void SessionFixture::SetUp() {
    ASSERT_TRUE(mDir.isValid());
    appData.mAppDocDir = mDir.path();
    // The earlier ticks below are set against this clock value: with 1000 here, the last data and
    // login ticks at 0 lie 1000 ticks in the past.
    appData.mTick = 1000;
    appData.mLastDataTick = 0;
    appData.mLoginTick = 0;
    appData.mRateLimitTick = -60; // a refusal another test provoked would hold back every download
    appData.mDesktopAuthenTick = -1000;
    appData.mDeviceID = QStringLiteral("phone-1");
    appData.mEmail = QString::fromLatin1(ACCOUNT_EMAIL);
    appData.mPsw = QString::fromLatin1(ACCOUNT_PASSWORD);
    installPresenter(mPresenter);
    // A fixed history day keeps the requested range the same whatever the real calendar says.
    setHistoryToday([] { return QDate(2024, 1, 5); });
    sessionTimings() = SessionTimings{};
    sessionTimings().openTimeout = std::chrono::milliseconds(5000);
    sessionTimings().symbolLoadWait = std::chrono::milliseconds(300);
    sessionTimings().updateInterval = std::chrono::milliseconds(100);
}

void SessionFixture::TearDown() {
    // Signing out comes before anything else is reset, so it still runs against this test's
    // server, hooks and presenter.
    logOut();
    installPresenter({});
    installSecureStore({});
    setFormFactor(FormFactor::Desktop);
    setHistoryToday({});
    setConnectivityQuery({});
    sessionHooks() = SessionHooks{};
    sessionTimings() = SessionTimings{};
    appData.mServer = QString::fromLatin1(DEFAULT_DATA_HOST);
    appData.mRelayList.clear();
    appData.mYmdAppv2Conf.reset(); // a kept date makes the next test's server answer "up to date"
    appData.mToken.clear();
    appData.mUserId.clear();
    appData.mEmail.clear();
    appData.mPsw.clear();
    appData.mProvider.reset();
    appData.mDeviceID.clear();
    appData.mBusyAuthenLogin = false;
    appData.mManualLogin = false;
    appData.mNoEmailRefused = false;
    appData.mAuthenLoginCounter = 0;
    appData.mSymAdjInfo.clear();
    appData.mYmdAdj = 0;
    appData.mAdjUpdatedYmd = 0;
    appData.mAppDocDir.clear();
    // Detached work of a closed connection ends on the next turns of the event loop.
    QCoreApplication::processEvents();
}

void SessionFixture::startServer(const QStringList &extra) {
    // On failure ASSERT_TRUE returns from this function, so appData.mServer keeps its old value.
    ASSERT_TRUE(mServer.start(extra));
    appData.mServer = host();
}

QString SessionFixture::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(mServer.port());
}

FakeWindow &SessionFixture::chartWith(const QString &name) {
    FakeWindow &window = mRegistry.add(name);
    // A social account of its own, so that this sign-in ends no session of the demo account.
    const QString probe = QStringLiteral("probe@tessaro.dev");
    nlohmann::ordered_json login{{"email", probe.toStdString()},
                                 {"mobile_device_id", "probe"},
                                 {"desktop_id", posEncode(QString(probe + QStringLiteral("|probe|G"))).toStdString()}};
    const HttpReply signedIn = post(mServer.port(), QStringLiteral("/login"), login);
    const auto parsed = nlohmann::json::parse(signedIn.mBody.toStdString(), nullptr, false);
    // Parsing with exceptions off turns a bad body into a discarded value that is not an object,
    // so the token becomes empty instead of the test throwing.
    const QByteArray token = QByteArray::fromStdString(parsed.is_object() ? parsed.value("token", "") : "");
    nlohmann::ordered_json body{
        {"name", (isFx(name) ? u'1' + name : name).toStdString()}, {"date", 20240105}, {"time", 0}};
    const HttpReply reply = post(mServer.port(), QStringLiteral("/update"), body, token);
    // If inflating fails, an empty array is decoded, so no records come back and the EXPECT below
    // reports the symbol.
    const auto bars = decodeRecords(inflateStream(reply.mBody).value_or(QByteArray()));
    EXPECT_FALSE(bars.empty()) << name.toStdString();
    if (!bars.empty()) {
        const Record &r = bars.front();
        // Only the first record becomes the window's one-minute history, so a later update asks
        // for everything after that minute.
        window.mSymbol->mT1Bars = {Bar(r.mDate, r.mTime, r.mOpen, r.mHigh, r.mLow, r.mClose, r.mVolume)};
        QFile file(mDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(serialize(window.mSymbol->mT1Bars));
    }
    return window;
}

bool SessionFixture::waitUntil(const std::function<bool()> &condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        // Each turn handles events for up to 20 ms and then sleeps 2 ms, so a 100 ms wait polls
        // the condition a handful of times.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // The condition is checked once more after the loop, so one that turns true right at the
    // deadline still counts.
    return condition();
}

int SessionFixture::serverLogged(const QString &text) {
    return static_cast<int>(mServer.log().count(text));
}
