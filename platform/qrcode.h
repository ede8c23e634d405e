#pragma once

// QR codes: drawing a text as a code (libqrencode) and reading a code from a picture (zbar). The
// pairing of a desktop shows its code with the first and reads it with the second.

#include <QImage>
#include <QString>

#include <optional>

// The text as a black-on-white QR code (error correction M) with a quiet zone of four modules,
// each module moduleSize pixels wide; a null image when the text cannot be encoded (logged).
QImage qrCodeImage(const QString &text, int moduleSize);

// The text of the first QR code found in the picture; none when it holds no readable code.
std::optional<QString> decodeQrCode(const QImage &image);
