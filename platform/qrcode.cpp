/*
 * Draws text as a QR code with libqrencode and reads one back from a picture with zbar. Encoding
 * paints each dark module as a black square on a white greyscale image, shifted in by the quiet
 * zone. Decoding repacks the picture as greyscale rows and scans for QR symbols only. Both
 * functions log a failure and report it through their return value.
 */
#include "qrcode.h"

#include <QPainter>
#include <qrencode.h>

#include <spdlog/spdlog.h>

#include <memory>
#include <zbar.h>

namespace {

constexpr int QUIET_ZONE = 4;

// Deleter for the unique_ptr below, so the encoded code is freed on every return path.
struct QrCodeFree {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

QImage qrCodeImage(const QString &text, int moduleSize) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that fits; 8-bit mode encodes the UTF-8
    // bytes as they are.
    const std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code || moduleSize <= 0) {
        spdlog::error("QR code: the text of {} bytes cannot be encoded", utf8.size());
        return {};
    }
    const int modules = code->width;
    // The quiet zone is added on both sides: a 21-module code at moduleSize 4 gives (21 + 8) * 4 =
    // 116 pixels a side.
    const int side = (modules + 2 * QUIET_ZONE) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module's byte says whether it is dark.
            if ((code->data[y * modules + x] & 1U) != 0) {
                painter.fillRect((x + QUIET_ZONE) * moduleSize, (y + QUIET_ZONE) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
            }
        }
    }
    return image;
}

std::optional<QString> decodeQrCode(const QImage &image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    try {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // zbar wants the rows packed one after the other.
        QByteArray pixels;
        pixels.reserve(static_cast<qsizetype>(grey.width()) * grey.height());
        for (int y = 0; y < grey.height(); ++y) {
            // QImage rows may carry padding at their end, and copying only width bytes per row
            // drops it.
            pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
        }
        zbar::ImageScanner scanner;
        // Turns every symbology off, then turns only QR back on.
        scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
        zbar::Image frame(static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()), "Y800",
                          pixels.constData(), static_cast<unsigned long>(pixels.size()));
        if (scanner.scan(frame) <= 0) {
            return std::nullopt;
        }
        for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol) {
            if (symbol->get_type() == zbar::ZBAR_QRCODE) {
                return QString::fromStdString(symbol->get_data());
            }
        }
    } catch (const std::exception &error) {
        spdlog::error("QR code reading failed: {}", error.what());
    }
    return std::nullopt;
}
