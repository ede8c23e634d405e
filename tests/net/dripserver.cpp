/*
 * Serves one HTTP response slowly. Once a client's request headers are complete, it writes headers
 * carrying the full Content-Length, then sends the body mPiece bytes every mInterval and closes
 * after the last piece. Each connection's lambdas share that connection's request buffer and send
 * offset through shared pointers.
 */
#include "dripserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

DripServer::DripServer(QByteArray body, std::chrono::milliseconds interval, qsizetype piece)
    : mBody(std::move(body))
    , mInterval(interval)
    , mPiece(piece) {
    QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] {
        while (QTcpSocket *socket = mServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                // Checking before appending makes answer run exactly once, on the read that
                // completes the blank line ending the headers.
                const bool started = request->contains("\r\n\r\n");
                request->append(socket->readAll());
                if (!started && request->contains("\r\n\r\n")) {
                    answer(socket);
                }
            });
        }
    });
}

bool DripServer::start() {
    // No port is given, so the system picks one, and host() reports it.
    return mServer.listen(QHostAddress::LocalHost);
}

QString DripServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(mServer.serverPort());
}

void DripServer::answer(QTcpSocket *socket) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  QByteArray::number(mBody.size()) + "\r\nConnection: close\r\n\r\n");
    // The timer is parented to the socket, so it goes away with it.
    auto *timer = new QTimer(socket);
    timer->setTimerType(Qt::PreciseTimer);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
        socket->write(mBody.mid(*sent, mPiece));
        *sent += mPiece;
        // mid clamps the last piece: a 10-byte body in 4-byte pieces goes out as 4, 4 and 2, after
        // which sent is 12 and the socket closes.
        if (*sent >= mBody.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(mInterval);
}
