#pragma once

// zlib (RFC 1950) and gzip (RFC 1952) streams, built with zlib itself: Qt's qCompress adds a
// length prefix that the client's inflater does not expect.

#include <QByteArray>

#include <optional>

// A zlib stream of the bytes (it starts 0x78 0x9C at the default level).
QByteArray zlibCompress(const QByteArray &bytes);

// A gzip file of the bytes; the header carries no name and no time, so equal input gives equal
// files.
QByteArray gzipCompress(const QByteArray &bytes);

// The content of a zlib or gzip stream, or no value when it is broken or would exceed maxSize.
std::optional<QByteArray> inflateAny(const QByteArray &bytes, qsizetype maxSize);
