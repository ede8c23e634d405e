#pragma once

// The listening socket in front of the HTTP server. It reads the head of every request before
// anyone else: an upgrade to "/ws" is checked for its token and handed to the WebSocket server or
// refused with 401 (a failed handshake, as the client must see it); every other request goes to
// the HTTP server, "/update" after the delay of its fault switch.

#include "serveroptions.h"

#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;
class QWebSocket;

class FrontDoor : public QTcpServer {
    Q_OBJECT

public:
    // tokenCheck tells whether a live-connection token is valid; endpoints are the paths the HTTP
    // server answers (other requests are logged here, since no handler will see them).
    FrontDoor(std::function<bool(const QString &)> tokenCheck, QSet<QByteArray> endpoints, FaultSwitches faults,
              QObject *parent = nullptr);

Q_SIGNALS:
    // A live connection passed its handshake; token is the one it presented.
    void webSocketOpened(QWebSocket *socket, const QString &token);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void inspect(QTcpSocket *socket);
    void refuse(QTcpSocket *socket, const QByteArray &status);
    void handOverToHttp(QTcpSocket *socket);
    void onWebSocket();

    std::function<bool(const QString &)> mTokenCheck;
    QSet<QByteArray> mEndpoints;
    FaultSwitches mFaults;
    QWebSocketServer mWebSockets;
    QHash<quint16, QString> mTokenByPort; // handshakes in flight, by the peer's port
};
