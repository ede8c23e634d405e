/*
 * Accepts raw TCP connections and peeks at each request head before any server reads it. A
 * WebSocket upgrade to /ws with a known token goes to the WebSocket server, with its token parked
 * by peer port until the WebSocket comes out. Other requests are queued as pending connections for
 * the HTTP server. Heads that never finish are aborted after ten seconds, or refused once they
 * reach 16 KiB.
 */
#include "frontdoor.h"

#include "core/logging.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace {

constexpr qsizetype MAX_HEAD = qsizetype{16} * 1024;
constexpr int HEAD_TIMEOUT_MS = 10000;

struct RequestHead {
    QByteArray mMethod;
    QByteArray mPath;
    QByteArray mUpgrade;
    QByteArray mToken;
};

RequestHead parseHead(const QByteArray &head) {
    RequestHead out;
    // Lines are split at \n and trimmed, so \r\n endings work; e.g. GET /ws HTTP/1.1 gives method
    // GET and path /ws. Only the upgrade and token headers are kept, a repeated header keeps its
    // last value, and a line with no name before its colon is skipped.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    out.mMethod = requestLine.value(0);
    out.mPath = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "upgrade") {
            out.mUpgrade = value.toLower();
        } else if (name == "token") {
            out.mToken = value;
        }
    }
    return out;
}

} // namespace

FrontDoor::FrontDoor(std::function<bool(const QString &)> tokenCheck, QSet<QByteArray> endpoints, FaultSwitches faults,
                     QObject *parent)
    : QTcpServer(parent)
    , mTokenCheck(std::move(tokenCheck))
    , mEndpoints(std::move(endpoints))
    , mFaults(std::move(faults))
    , mWebSockets(QStringLiteral("tessaro-devserver"), QWebSocketServer::NonSecureMode) {
    connect(&mWebSockets, &QWebSocketServer::newConnection, this, &FrontDoor::onWebSocket);
}

void FrontDoor::incomingConnection(qintptr handle) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never completes its request head is not kept forever.
    QTimer::singleShot(HEAD_TIMEOUT_MS, socket, [socket] {
        if (socket->property("inspected").isNull()) {
            socket->abort();
        }
    });
}

void FrontDoor::inspect(QTcpSocket *socket) {
    // Peeked, not read, so the bytes stay buffered for whichever server takes the socket.
    const QByteArray peek = socket->peek(MAX_HEAD);
    const qsizetype end = peek.indexOf("\r\n\r\n");
    if (end < 0) {
        // An incomplete head waits for more data, unless it already fills the 16 KiB limit.
        if (peek.size() >= MAX_HEAD) {
            refuse(socket, "431 Request Header Fields Too Large");
        }
        return;
    }
    socket->setProperty("inspected", true);
    // Later data no longer runs this inspection again.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const RequestHead head = parseHead(peek.left(end));
    if (head.mUpgrade == "websocket") {
        const QString token = QString::fromLatin1(head.mToken);
        // The refuse-token switch fails every handshake, and an empty token is refused without
        // calling the check.
        const bool tokenOk = !mFaults.mRefuseToken && !token.isEmpty() && mTokenCheck(token);
        spdlog::info("ws handshake {} token={} accepted={}", printable(QString::fromLatin1(head.mPath.left(128))),
                     token.isEmpty() ? "no" : "yes", head.mPath == "/ws" && tokenOk);
        if (head.mPath != "/ws") {
            refuse(socket, "404 Not Found");
        } else if (!tokenOk) {
            refuse(socket, "401 Unauthorized");
        } else {
            // The WebSocket server later yields a QWebSocket for this connection, and its peer
            // port is the key for finding the token again.
            const quint16 port = socket->peerPort();
            mTokenByPort.insert(port, token);
            // A handshake that fails inside the WebSocket server leaves no entry behind.
            connect(socket, &QObject::destroyed, this, [this, port] { mTokenByPort.remove(port); });
            // The WebSocket server takes over the socket, so the deleteLater-on-disconnect set at
            // accept is removed.
            disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
            mWebSockets.handleConnection(socket);
        }
        return;
    }
    // Unknown paths and methods are only logged here; they still go to the HTTP server.
    if (head.mMethod != "POST" || !mEndpoints.contains(head.mPath)) {
        spdlog::info("{} {} token={}: no such endpoint", printable(QString::fromLatin1(head.mMethod.left(16))),
                     printable(QString::fromLatin1(head.mPath.left(128))), head.mToken.isEmpty() ? "no" : "yes");
    }
    if (head.mPath == "/update" && mFaults.mDelayUpdateMs > 0) {
        // The delay timer has the socket as its context, so a peer that leaves during the delay is
        // not handed over.
        QTimer::singleShot(mFaults.mDelayUpdateMs, socket, [this, socket] { handOverToHttp(socket); });
        return;
    }
    handOverToHttp(socket);
}

void FrontDoor::refuse(QTcpSocket *socket, const QByteArray &status) {
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // disconnectFromHost closes only after the pending status line has been written.
    socket->disconnectFromHost();
}

void FrontDoor::handOverToHttp(QTcpSocket *socket) {
    // Drops this object's readyRead handler, so from now on only the HTTP server reads from the
    // socket.
    disconnect(socket, nullptr, this, nullptr);
    addPendingConnection(socket);
    // The head is already buffered: the HTTP server would otherwise wait for more bytes.
    QMetaObject::invokeMethod(
        socket, [socket] { Q_EMIT socket->readyRead(); }, Qt::QueuedConnection);
}

void FrontDoor::onWebSocket() {
    while (QWebSocket *socket = mWebSockets.nextPendingConnection()) {
        // take removes the parked entry, and a socket with no entry gets an empty token.
        const QString token = mTokenByPort.take(socket->peerPort());
        Q_EMIT webSocketOpened(socket, token);
    }
}
