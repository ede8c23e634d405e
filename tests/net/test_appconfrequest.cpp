/*
 * Runs loadAppConf against a local server process and checks where the app configuration comes
 * from and what it leaves behind. Each test sets the current server, the relay list and the token
 * in appData, waits on the coroutine with QCoro::waitFor, then checks for APP_CONF_FILE in a
 * temporary document directory, the parsed topic config and which server ended up current. The
 * fixture installs a presenter that answers dialogs with -1 and records toasts, so prompts never
 * block and sign-in messages can be counted.
 */
#include "../logcapture.h"
#include "../server/serverharness.h"
#include "core/appdata.h"
#include "net/appconf.h"
#include "net/appconfrequest.h"
#include "net/presenter.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Answers every dialog at once and remembers the toasts.
class QuietPresenter : public Presenter {
public:
    void showToast(QString text, int) override { mToasts << text; }

    // Completes at once with -1, so any code awaiting a dialog carries on without waiting for a
    // user.
    QCoro::Task<int> showDialog(QString, QString, QStringList) override { co_return -1; }

    void openUrl(QUrl) override {}

    QStringList mToasts;
};

class AppConfRequestTest : public ::testing::Test {
protected:
    // Saves the current server for TearDown and resets the parsed configuration so each test
    // starts without one. The token comes from signing in to the freshly started server, so the
    // server must be running before the last step.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mSaved = appData.mServer;
        appData.mAppDocDir = mDir.path();
        appData.mDeviceID = QStringLiteral("device-1");
        appData.mYmdAppv2Conf.reset();
        appData.mTopicConfig.clear();
        installPresenter(mPresenter);
        ASSERT_TRUE(mServer.start());
        appData.mToken = QString::fromLatin1(signIn(mServer.port()));
    }

    // appData outlives each test, so everything SetUp or a test changed is put back here;
    // otherwise a later test would see this one's server, relays and token.
    void TearDown() override {
        installPresenter({});
        appData.mServer = mSaved;
        appData.mRelayList.clear();
        appData.mTopicConfig.clear();
        appData.mToken.clear();
        appData.mAppDocDir.clear();
        appData.mDeviceID.clear();
    }

    QString devHost() const { return QStringLiteral("127.0.0.1:%1").arg(mServer.port()); }

    // True once a configuration file was written into this test's document directory; the tests
    // use it as the sign that some server's answer was accepted.
    bool stored() const { return QFile::exists(mDir.filePath(APP_CONF_FILE)); }

    QTemporaryDir mDir;
    ServerProcess mServer;
    QString mSaved;
    std::shared_ptr<QuietPresenter> mPresenter = std::make_shared<QuietPresenter>();
};

TEST_F(AppConfRequestTest, FromTheCurrentServer) {
    appData.mServer = devHost();
    QCoro::waitFor(loadAppConf());
    EXPECT_TRUE(stored()) << "the newer configuration is kept as a protected file";
    EXPECT_FALSE(appData.mTopicConfig.empty()) << "and parsed";
    EXPECT_TRUE(appData.mYmdAppv2Conf.has_value());
    EXPECT_EQ(appData.mServer, devHost());
}

TEST_F(AppConfRequestTest, FromARelayWhenTheCurrentServerTimesOut) {
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    appData.mServer = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    // Both the silent host and the dev server are relays; the test expects the search to get past
    // the time-out and take its answer from the dev server.
    appData.mRelayList = {appData.mServer, devHost()};
    LogCapture log;
    QCoro::waitFor(loadAppConf());
    EXPECT_TRUE(log.contains("timed out"));
    EXPECT_TRUE(log.contains("trying to load app config from another server"));
    EXPECT_TRUE(stored());
    EXPECT_EQ(appData.mServer, devHost()) << "the relay that answered becomes the current server";
}

TEST_F(AppConfRequestTest, ARejectedTokenIsClearedAndNoRelayIsAsked) {
    appData.mServer = devHost();
    appData.mToken = QStringLiteral("not-a-token");
    QCoro::waitFor(loadAppConf());
    EXPECT_TRUE(appData.mToken.isEmpty());
    EXPECT_FALSE(mPresenter->mToasts.isEmpty()) << "the user is asked to sign in again";
    EXPECT_FALSE(stored());
}

TEST_F(AppConfRequestTest, AnUnreachableServerStopsAtOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    // Closing after reading the port leaves an address where connections are refused rather than
    // left hanging, and the test expects this to end the load at once instead of moving on to the
    // relays like a time-out does.
    closed.close();
    appData.mServer = unreachable;
    appData.mRelayList = {unreachable, devHost()};
    LogCapture log;
    QCoro::waitFor(loadAppConf());
    EXPECT_TRUE(log.contains("You are not connected to Internet"));
    EXPECT_FALSE(stored()) << "no relay is tried";
    EXPECT_EQ(appData.mServer, unreachable);
}

// Two calls, first with networking off, then with networking on but no token; neither may write
// the file.
TEST_F(AppConfRequestTest, NothingIsAskedWithoutANetworkOrAToken) {
    appData.mServer = devHost();
    appData.mNetworking = false;
    QCoro::waitFor(loadAppConf());
    appData.mNetworking = true;
    appData.mToken.clear();
    QCoro::waitFor(loadAppConf());
    EXPECT_FALSE(stored());
}

} // namespace
