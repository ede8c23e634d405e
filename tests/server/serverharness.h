#pragma once

// What every server test needs: the built server started as a process on a free port, blocking
// HTTP requests and a live-connection client with bounded waits, and the bar record decoded from
// its written-out layout (nothing of the server's own code).

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

inline constexpr int WAIT_MS = 30000;

// A fixed market clock: Friday 5 January 2024, 10:00 Vietnam time, inside the morning session.
inline constexpr const char *TEST_NOW = "202401051000";
inline constexpr int64_t TEST_NOW_DT = 20240105100000;

class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    ~ServerProcess() { stop(); }

    // Starts the server with a small data set in its own folder (or dataDir); false on failure.
    bool start(const QStringList &extra = {}, const QString &dataDir = {});
    void stop();

    [[nodiscard]] quint16 port() const { return mPort; }

    [[nodiscard]] QString dataDir() const { return mDataDir; }

    [[nodiscard]] qint64 processId() const { return mProcess.processId(); }

    // Everything the server logged so far.
    QString log();

private:
    QTemporaryDir mTemp;
    QString mDataDir;
    QProcess mProcess;
    quint16 mPort = 0;
    QByteArray mLog;
};

struct HttpReply {
    int mStatus = 0; // 0: no response
    QByteArray mBody;
};

HttpReply post(quint16 port, const QString &path, const nlohmann::ordered_json &body, const QByteArray &token = {});

// The demo account's token; empty on failure.
QByteArray signIn(quint16 port, const QString &device = QStringLiteral("phone-1"));

// One bar record: u32 date, u32 time, f32 open, high, low, close, u32 volume, little-endian.
struct Record {
    uint32_t mDate = 0;
    uint32_t mTime = 0;
    float mOpen = 0, mHigh = 0, mLow = 0, mClose = 0;
    uint32_t mVolume = 0;

    [[nodiscard]] int64_t dateTime() const { return int64_t{mDate} * 1000000 + mTime; }
};

std::vector<Record> decodeRecords(const QByteArray &bytes);

// The content of a zlib or gzip stream; no value when it is not one.
std::optional<QByteArray> inflateStream(const QByteArray &bytes);

// The lines of a JSON text literal split at newlines.
QStringList quotedLines(const QByteArray &body);

class LiveClient : public QObject {
    Q_OBJECT

public:
    LiveClient();

    // True when the handshake succeeded.
    bool open(quint16 port, const QByteArray &token);
    void send(const nlohmann::ordered_json &command);

    // Waits until the condition holds or the connection ends; the condition's last value.
    bool waitFor(const std::function<bool()> &condition, int ms = WAIT_MS);

    QStringList mTexts;
    std::vector<QByteArray> mBinaries;
    bool mClosed = false;
    QWebSocket mSocket;
};
