#pragma once

// A loopback HTTP server whose every answer is a 200 that drips: the header at once, then the
// body a few bytes at a time, one piece per interval. Such a reply never stalls long enough for
// an inactivity time-out; only a deadline ends it.

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

class DripServer {
public:
    DripServer(QByteArray body, std::chrono::milliseconds interval, qsizetype piece = 1);

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();

    // "127.0.0.1:" and the port, as appData.mServer names a host.
    [[nodiscard]] QString host() const;

private:
    void answer(QTcpSocket *socket);

    QByteArray mBody;
    std::chrono::milliseconds mInterval;
    qsizetype mPiece;
    QTcpServer mServer; // last: its connections go before what they use
};
