#pragma once

// A loopback WebSocket server that sends its frames, all at once, to the first client. It runs on a
// thread of its own, so that sending never holds the main thread a test watches.

#include <QStringList>
#include <QThread>
#include <QUrl>

class QObject;

class DepthFlood {
public:
    explicit DepthFlood(QStringList frames);
    ~DepthFlood();

    DepthFlood(const DepthFlood &) = delete;
    DepthFlood &operator=(const DepthFlood &) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();

    // ws://127.0.0.1:port, once started.
    [[nodiscard]] QUrl url() const { return mUrl; }

private:
    QStringList mFrames;
    QUrl mUrl;
    QThread mThread;
    QObject *mContext = nullptr; // lives on mThread, and the server with it
};
