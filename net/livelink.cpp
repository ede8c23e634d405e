#include "livelink.h"

#include "core/appdata.h"
#include "core/logging.h"
#include "core/protocolsettings.h"
#include "core/stophandle.h"
#include "livestream.h"
#include "session.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {

// Owns the socket and everything listening to it, so that closing the link silences it at once.
class LiveLink : public QObject {
public:
    explicit LiveLink(LiveLinkHandlers handlers)
        : mHandlers(std::move(handlers)) {
        mHeard.start();
    }

    void listen() {
        mTextListener = connect(&mSocket, &QWebSocket::textMessageReceived, this, [this](const QString &frame) {
            heard();
            onTextFrame(frame);
        });
        connect(&mSocket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &frame) {
            heard();
            onBinaryFrame(frame);
        });
        connect(&mSocket, &QWebSocket::pong, this, [this] { heard(); });
        connect(&mSocket, &QWebSocket::connected, this, [this] { opened(); });
        connect(&mSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this] { fail(mSocket.errorString()); });
        connect(&mSocket, &QWebSocket::disconnected, this, [this] { closed(); });
        connect(&mPing, &QTimer::timeout, this, [this] { keepAlive(); });
    }

    void open(const QUrl &url, const QString &token) {
        QNetworkRequest request(url);
        request.setRawHeader("token", token.toUtf8());
        mPing.start(sessionTimings().keepAlive);
        mSocket.open(request);
    }

    void shutDown() {
        mShutDown = true;
        disconnect(&mSocket, nullptr, this, nullptr);
        mPing.stop();
        mOutcome.complete();
        if (mSocket.state() == QAbstractSocket::ConnectedState) {
            mSocket.close();
        } else {
            mSocket.abort();
        }
        deleteLater();
    }

    QWebSocket mSocket;
    StopHandle mOutcome; // completes when the handshake ended, either way
    std::optional<QString> mFailure;
    bool mShutDown = false;
    bool mExtrasDue = false; // the opening's one request for analytics, signals and dashboard

private:
    void heard() { mHeard.restart(); }

    // Only an open socket counts as the connection: a command written while the handshake runs is
    // lost, and the update loop that wrote it would wait a whole interval for its next try.
    void opened() {
        appData.mChannel = &mSocket;
        appData.mSubscription = mTextListener;
        mExtrasDue = true;
        mOutcome.complete();
    }

    void keepAlive() {
        if (mHeard.elapsed() >= 2 * sessionTimings().keepAlive.count()) {
            fail(QStringLiteral("no answer to the keep-alive for %1 ms").arg(mHeard.elapsed()));
            return;
        }
        mSocket.ping();
    }

    // The first error ends the listening; the handler decides what follows.
    void fail(const QString &error) {
        if (mFailure) {
            return;
        }
        mFailure = error;
        disconnect(&mSocket, nullptr, this, nullptr);
        mHandlers.onError(error);
        mOutcome.complete();
    }

    void closed() {
        const int code = mSocket.closeCode();
        disconnect(&mSocket, nullptr, this, nullptr);
        if (!mOutcome.isCompleted()) {
            mFailure = QStringLiteral("closed during the handshake (%1)").arg(code);
            mOutcome.complete();
        }
        mHandlers.onClosed(code);
    }

    LiveLinkHandlers mHandlers;
    QMetaObject::Connection mTextListener;
    QTimer mPing;
    QElapsedTimer mHeard;
};

QPointer<LiveLink> &current() {
    static QPointer<LiveLink> link;
    return link;
}

QUrl liveUrl() {
    const QString scheme = isDevHost(appData.mServer) ? QStringLiteral("ws://") : QStringLiteral("wss://");
    return QUrl(scheme + appData.mServer + QStringLiteral("/ws"));
}

} // namespace

QCoro::Task<LiveLinkOpening> openLiveLink(LiveLinkHandlers handlers) {
    closeLiveLink();
    QPointer<LiveLink> link = new LiveLink(std::move(handlers));
    current() = link;
    link->listen();
    link->open(liveUrl(), appData.mToken);
    // The handle is completed by the link's own signals or its shut-down, never deleted under us:
    // the link is only ever deleted later, from the event loop.
    co_await qCoro(&link->mOutcome, &StopHandle::completed, sessionTimings().openTimeout);
    if (link && link->mFailure) {
        co_return LiveLinkOpening{link->mFailure};
    }
    if (!link || link->mShutDown) {
        co_return LiveLinkOpening{QStringLiteral("the connection was closed while opening"), true};
    }
    if (link->mSocket.state() != QAbstractSocket::ConnectedState) {
        const QString timeout = QStringLiteral("no handshake within %1 ms").arg(sessionTimings().openTimeout.count());
        closeLiveLink();
        co_return LiveLinkOpening{timeout};
    }
    co_return LiveLinkOpening{};
}

bool liveLinkInUse() {
    return current() != nullptr;
}

bool takeOpeningExtras() {
    LiveLink *link = current();
    if (link == nullptr || !appData.isConnected() || !link->mExtrasDue) {
        return false;
    }
    link->mExtrasDue = false;
    return true;
}

void closeLiveLink() {
    if (LiveLink *link = current()) {
        link->shutDown();
    }
    current() = nullptr;
    appData.mChannel = nullptr;
    appData.mSubscription = {};
}
