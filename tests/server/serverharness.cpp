/*
 * Runs the built server as a child process and gives tests blocking ways to talk to it.
 * `ServerProcess::start` launches the binary on port 0 and reads the chosen port from its first
 * output line; that port feeds `post`, `signIn` and `LiveClient::open`, so `start` must succeed
 * first. `post` and `LiveClient::waitFor` block by running short local event loops, which is also
 * the only time the client's message fields are filled. The remaining helpers decode reply bodies:
 * fixed-size bar records, zlib or gzip streams and escaped line lists.
 */
#include "serverharness.h"

#include "core/protocolsettings.h"
#include "platform/childprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace {

// Copies the bit pattern through `memcpy` instead of casting pointers, so any byte offset into the
// buffer works.
float readFloat(const char *p) {
    const auto bits = qFromLittleEndian<quint32>(p);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Without `dataDir`, the data lives in a `data` folder inside this object's temporary folder,
// which goes away with the object. Port 0 lets the server pick a free port, which it must print as
// its first line on standard output.
bool ServerProcess::start(const QStringList &extra, const QString &dataDir) {
    mDataDir = dataDir.isEmpty() ? mTemp.filePath(QStringLiteral("data")) : dataDir;
    QStringList arguments{
        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), mDataDir,
        QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--now"),      QString::fromLatin1(TEST_NOW)};
    // The child-process test relies on this: a server started here must end when the process that
    // started it dies.
    endWithParent(mProcess);
    mProcess.start(QStringLiteral(DEVSERVER_BINARY), arguments + extra);
    if (!mProcess.waitForStarted(WAIT_MS)) {
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Waits in 200 ms slices until a whole line is ready. It gives up after `WAIT_MS` or as soon
    // as the server exits, so a crashing server does not cost the full timeout.
    while (!mProcess.canReadLine() && timer.elapsed() < WAIT_MS && mProcess.state() == QProcess::Running) {
        mProcess.waitForReadyRead(200);
    }
    bool ok = false;
    // A missing line or a non-number leaves `ok` false, so `start` reports failure instead of
    // using port 0.
    mPort = static_cast<quint16>(mProcess.readLine().trimmed().toUInt(&ok));
    return ok && mPort != 0;
}

// Called from the destructor too, so a test that fails midway still ends its server.
void ServerProcess::stop() {
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(WAIT_MS);
    }
}

// `processEvents` lets `QProcess` collect pending standard error output first. The read drains the
// channel, so the text is kept in `mLog` and each call returns everything logged so far.
QString ServerProcess::log() {
    QCoreApplication::processEvents();
    mLog += mProcess.readAllStandardError();
    return QString::fromUtf8(mLog);
}

// Blocks until the reply finishes, bounded by both the transfer timeout and a `WAIT_MS` timer.
// When no HTTP status arrives (refused connection or timeout), the status attribute is invalid and
// reads as 0, matching `HttpReply`'s "no response".
HttpReply post(quint16 port, const QString &path, const nlohmann::ordered_json &body, const QByteArray &token) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    request.setTransferTimeout(WAIT_MS);
    if (!token.isEmpty()) {
        request.setRawHeader("token", token);
    }
    QNetworkReply *reply = manager.post(request, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(WAIT_MS, &loop, &QEventLoop::quit);
    // The loop runs only for an unfinished reply. A reply that is already finished would not
    // signal again, and the loop would wait for the timer.
    if (!reply->isFinished()) {
        loop.exec();
    }
    HttpReply out;
    out.mStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.mBody = reply->readAll();
    reply->deleteLater();
    return out;
}

// `desktop_id` carries `posEncode` of "email|device|password", which ties the three plain fields
// together. The server answers 400 when they disagree (see `LoginRules`).
QByteArray signIn(quint16 port, const QString &device) {
    const QString email = QStringLiteral("demo@tessaro.dev");
    nlohmann::ordered_json body;
    body["email"] = email.toStdString();
    body["mobile_device_id"] = device.toStdString();
    body["desktop_id"] =
        posEncode(QString(email + QLatin1Char('|') + device + QStringLiteral("|demo1234"))).toStdString();
    const HttpReply reply = post(port, QStringLiteral("/login"), body);
    // Parses without exceptions: a non-JSON body becomes a discarded value, which fails
    // `is_object`.
    const auto json = nlohmann::json::parse(reply.mBody.toStdString(), nullptr, false);
    if (reply.mStatus != 200 || !json.is_object() || !json.contains("token")) {
        return {};
    }
    return QByteArray::fromStdString(json["token"].get<std::string>());
}

// Each record is 28 bytes: date at 0, time at 4, four floats at 8 to 23 and volume at 24. A short
// tail is dropped; for example, 60 bytes give two records and the last 4 bytes are ignored.
std::vector<Record> decodeRecords(const QByteArray &bytes) {
    std::vector<Record> out;
    for (qsizetype at = 0; at + 28 <= bytes.size(); at += 28) {
        const char *p = bytes.constData() + at;
        out.push_back(Record{qFromLittleEndian<quint32>(p), qFromLittleEndian<quint32>(p + 4), readFloat(p + 8),
                             readFloat(p + 12), readFloat(p + 16), readFloat(p + 20),
                             qFromLittleEndian<quint32>(p + 24)});
    }
    return out;
}

std::optional<QByteArray> inflateStream(const QByteArray &bytes) {
    z_stream stream{};
    // Adding 32 to window bits 15 makes zlib detect a zlib or a gzip header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    int status = Z_OK;
    char buffer[65536];
    // Each round refills the 64 KiB buffer and appends what was produced before the status is
    // checked, so the final chunk is kept. Truncated input ends with `Z_BUF_ERROR`, input that is
    // not a stream ends with `Z_DATA_ERROR`, and empty input gives `Z_BUF_ERROR` at once; all of
    // these yield no value.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? std::optional(out) : std::nullopt;
}

// The body must be a quoted JSON text. It is split at the two-character escape backslash-n, not at
// real newlines, and no other escapes are undone. For example, `"a\nb"` gives "a" and "b", while
// `""` gives an empty list.
QStringList quotedLines(const QByteArray &body) {
    if (body.size() < 2 || !body.startsWith('"') || !body.endsWith('"')) {
        return {};
    }
    const QString inner = QString::fromUtf8(body.mid(1, body.size() - 2));
    return inner.isEmpty() ? QStringList() : inner.split(QStringLiteral("\\n"));
}

LiveClient::LiveClient() {
    // Texts and binaries are stored in arrival order. A disconnect or a socket error sets
    // `mClosed`, which is never reset, so every later `waitFor` returns at once.
    connect(&mSocket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { mTexts << text; });
    connect(&mSocket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { mBinaries.push_back(bytes); });
    connect(&mSocket, &QWebSocket::disconnected, this, [this] { mClosed = true; });
    connect(&mSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this] { mClosed = true; });
}

bool LiveClient::open(quint16 port, const QByteArray &token) {
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (!token.isEmpty()) {
        request.setRawHeader("token", token);
    }
    mSocket.open(request);
    // Returns false if the handshake does not finish within `WAIT_MS` or if an error closed the
    // socket first.
    waitFor([this] { return mSocket.state() == QAbstractSocket::ConnectedState; });
    return mSocket.state() == QAbstractSocket::ConnectedState;
}

void LiveClient::send(const nlohmann::ordered_json &command) {
    mSocket.sendTextMessage(QString::fromStdString(command.dump()));
}

// Runs 20 ms event-loop slices so socket signals get delivered between checks. It returns the
// condition's final value, so a condition that becomes true during the last slice still counts.
bool LiveClient::waitFor(const std::function<bool()> &condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && !mClosed && timer.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}
