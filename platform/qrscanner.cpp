/*
 * Keeps one process-wide scanner in a function-local static and runs it, turning a missing scanner
 * or a thrown exception into a Failed scan.
 */
#include "qrscanner.h"

#include <spdlog/spdlog.h>

namespace {

QrScanner &installed() {
    static QrScanner scanner;
    return scanner;
}

} // namespace

QCoro::Task<QrScan> scanQrCode() {
    // This is a copy, so installing another scanner while this one is awaited does not affect this
    // scan.
    const QrScanner scanner = installed();
    if (!scanner) {
        co_return QrScan{QrScan::Outcome::Failed, {}, QStringLiteral("no QR scanner on this platform")};
    }
    try {
        co_return co_await scanner();
    } catch (const std::exception &error) {
        co_return QrScan{QrScan::Outcome::Failed, {}, QString::fromUtf8(error.what())};
    }
}

void installQrScanner(QrScanner scanner) {
    installed() = std::move(scanner);
}
