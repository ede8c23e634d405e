#pragma once

// Downloads of the server's gzip files (symbol lists, bar history): rate-limited after a 429,
// progress in the chart window's status text, inflated into the app folder only after a complete
// reply, through a temporary file renamed into place.

#include "net/httprequest.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// Where a download shows its progress: the status text of the chart window that asked for it. The
// window is a QObject that declares this interface (Q_INTERFACES), so that a download can tell when
// the window closed while it ran.
class DownloadStatusView {
public:
    virtual ~DownloadStatusView() = default;
    virtual void setStatusText(const QString &text) = 0; // shows it at once

protected:
    DownloadStatusView() = default;
    DownloadStatusView(const DownloadStatusView &) = default;
    DownloadStatusView &operator=(const DownloadStatusView &) = default;
};

Q_DECLARE_INTERFACE(DownloadStatusView, "tessaro.DownloadStatusView")

struct DownloadOptions {
    bool keepGz = false;      // also keep the compressed file
    qint64 minSz = 0;         // the size of the local copy: the server answers 412 when not newer
    bool onlyFresh = false;   // ask only for a fresh copy
    QPointer<QObject> window; // a DownloadStatusView that shows the progress, or none
};

// Fetches dir/name (a ".gz" file; a leading "1" marks a world symbol and is not part of the local
// name) and writes it inflated to the app folder; true when a new copy was written.
QCoro::Task<bool> downloadFile(QString dir, QString name, DownloadOptions options = {});

// The local file name of a server file name: without a leading "1" and without ".gz".
QString localNameOf(const QString &serverName);

// The name shown while a file downloads: the local name, with ".m15" shown as ".idx".
QString progressNameOf(const QString &serverName);

// Inflates a downloaded gzip file into localName in the app folder (and keeps the compressed
// bytes as localName + ".gz" when asked); the existing file is untouched unless the whole content
// inflated and was written.
bool storeDownload(const QString &localName, const QByteArray &gzip, bool keepGz);

// The rate that sizes a download's deadline (bytes per second): besides the request time-out it
// is given one second for every this many bytes the server announces (or sends, when it announces
// none). 16 KiB/s by default, so a poor mobile link still finishes a history file while a reply
// that drips ends at the latest there. A setting, so that tests and odd networks can change it.
qint64 minDownloadRate();
void setMinDownloadRate(qint64 bytesPerSecond);

// The average rate below which a download that has run past the floor's grace ends as having had
// no response: 1 KiB/s after 10 s by default, so that a server announcing a large file cannot
// hold a download open for the whole size-grown deadline by dripping it. A setting, like the rate
// above.
RateFloor downloadRateFloor();
void setDownloadRateFloor(RateFloor floor);

// Work other layers hang on a download: reading a new symbol list, and reopening the live
// connection after a switch of server. Installed at start-up; until then nothing is done.
struct DownloadHooks {
    std::function<QCoro::Task<>()> symbolListChanged;
    std::function<void()> serverSwitched;
};

DownloadHooks &downloadHooks();
