#include "../logcapture.h"
#include "../net/sessionfixture.h"
#include "core/appfiles.h"
#include "core/symbolservices.h"
#include "net/appconfrequest.h"
#include "net/livestream.h"
#include "net/protectedfile.h"
#include "net/sessionhooks.h"
#include "signals/delayedstore.h"
#include "signals/signalhooks.h"
#include "signals/sitedashboard.h"
#include "signalsfixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <string>

namespace {

// A live server of the test's own on a thread of its own, so that its sending never holds the
// thread it measures: it sends the frames to the first client as fast as it can.
class FloodServer {
public:
    explicit FloodServer(QStringList frames) {
        mThread.start();
        mContext->moveToThread(&mThread);
        QMetaObject::invokeMethod(
            mContext,
            [this, frames] {
                auto *server = new QWebSocketServer(QStringLiteral("flood"), QWebSocketServer::NonSecureMode, mContext);
                server->listen(QHostAddress::LocalHost, 0);
                mPort = server->serverPort();
                QObject::connect(server, &QWebSocketServer::newConnection, mContext, [server, frames] {
                    QWebSocket *client = server->nextPendingConnection();
                    for (const QString &frame : frames) {
                        client->sendTextMessage(frame);
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }

    ~FloodServer() {
        QMetaObject::invokeMethod(
            mContext, [this] { delete mContext; }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }

    FloodServer(const FloodServer &) = delete;
    FloodServer &operator=(const FloodServer &) = delete;

    [[nodiscard]] quint16 port() const { return mPort; }

private:
    QThread mThread;
    QObject *mContext = new QObject;
    quint16 mPort = 0;
};

QString ymd(int day) {
    return QDate(2012, 1, 2).addDays(day).toString(QStringLiteral("yyyyMMdd"));
}

// Each round: a signal frame of new trades on ten keys, the result of an older one, an analytics
// line of a new day and a new dashboard.
QStringList floodFrames(int rounds) {
    QStringList frames;
    for (int round = 0; round < rounds; ++round) {
        QStringList lines;
        for (int key = 0; key < 10; ++key) {
            lines << QStringLiteral("%1|%2-000000|N").arg(key).arg(ymd(round));
        }
        if (round > 0) {
            lines << QStringLiteral("3|%1-000000|+%2").arg(ymd(round - 1)).arg(round);
        }
        frames << QStringLiteral("siggen") + lines.join(u'\n');
        frames << QStringLiteral("ana") + ymd(round) + QStringLiteral("|b;FPT;VNM|s;HPG|ts;%1").arg(round);
        frames << QStringLiteral("dashboard") + ymd(round) + QStringLiteral("|d1up:FPT,VNM|highvol:SSI");
    }
    return frames;
}

int occurrences(const std::string &text, const std::string &part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class FramesFlood : public SignalsTest {
protected:
    void SetUp() override {
        SignalsTest::SetUp();
        installPresenter(mPresenter);
        installSignalHooks();
    }

    void TearDown() override {
        QObject::disconnect(appData.mSubscription);
        appData.mChannel = nullptr;
        installPresenter({});
        sessionHooks() = SessionHooks{};
        symbolServices().addAna = nullptr;
        setStoredSignalSink({});
        SignalsTest::TearDown();
    }

    std::shared_ptr<RecordingPresenter> mPresenter = std::make_shared<RecordingPresenter>();
};

// Signal, analytics and dashboard frames as fast as a server can send them: the program keeps
// answering, and each store is written a few seconds later rather than once per frame.
TEST_F(FramesFlood, TheMainThreadKeepsAnsweringAndStoresAreNotWrittenPerFrame) {
    const int rounds = 400;
    const QStringList frames = floodFrames(rounds);
    FloodServer server(frames);
    LogCapture log;
    QWebSocket client;
    int received = 0;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&received] { ++received; });
    appData.mChannel = &client;
    appData.mSubscription = QObject::connect(&client, &QWebSocket::textMessageReceived, &client, onTextFrame);

    QElapsedTimer beat;
    qint64 longestPause = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] { longestPause = std::max(longestPause, beat.restart()); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.port())));
    QElapsedTimer took;
    took.start();
    beat.start();
    probe.start();
    while (received < frames.size() && took.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    probe.stop();
    ASSERT_EQ(received, frames.size());
    EXPECT_LT(longestPause, 100) << "the main thread held for " << longestPause << " ms";

    // At most one write per store and delay, over the whole flood.
    const int allowed = 1 + static_cast<int>(took.elapsed() / STORE_DELAY.count());
    for (const char *written : {"gensigs.md5 is written", "analytics.md5 is written", "market_info is written"}) {
        EXPECT_LE(occurrences(log.text(), written), allowed) << written;
    }
    EXPECT_LE(appData.mGenSigs.size(), MAX_STORED_SIGNALS);
    ASSERT_TRUE(appData.mDashboard);
    EXPECT_EQ(appData.mDashboard->mYmd, ymd(rounds - 1).toInt());
    flushDelayedStores();
    EXPECT_EQ(readSecurely(GEN_SIGS_FILE), appData.mGenSigs);
    EXPECT_EQ(readSecurely(ANALYTICS_FILE), appData.mAnalytics);
}

} // namespace
