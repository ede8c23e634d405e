/*
 * Runs a `QWebSocketServer` on a worker thread. `start` creates a context object, moves it to that
 * thread and builds the server there through a blocking queued call. Each new connection is then
 * sent every frame at once. The destructor deletes the context on its own thread before stopping
 * it.
 */
#include "depthflood.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

DepthFlood::DepthFlood(QStringList frames)
    : mFrames(std::move(frames)) {}

DepthFlood::~DepthFlood() {
    if (mContext != nullptr) {
        // The context and the server it parents must be deleted on the thread they live on, and
        // the blocking call waits for that before the thread quits.
        QMetaObject::invokeMethod(
            mContext, [this] { delete mContext; }, Qt::BlockingQueuedConnection);
    }
    mThread.quit();
    mThread.wait();
}

bool DepthFlood::start() {
    mThread.start();
    mContext = new QObject;
    mContext->moveToThread(&mThread);
    bool listening = false;
    // Blocking, so `listening` and `mUrl` are set when this returns. That wait is also what keeps
    // the reference to the local variable valid.
    QMetaObject::invokeMethod(
        mContext,
        [this, &listening] {
            auto *server =
                new QWebSocketServer(QStringLiteral("depth flood"), QWebSocketServer::NonSecureMode, mContext);
            listening = server->listen(QHostAddress::LocalHost);
            mUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->serverPort()));
            QObject::connect(server, &QWebSocketServer::newConnection, server, [this, server] {
                QWebSocket *socket = server->nextPendingConnection();
                for (const QString &frame : mFrames) {
                    socket->sendTextMessage(frame);
                }
            });
        },
        Qt::BlockingQueuedConnection);
    return listening;
}
