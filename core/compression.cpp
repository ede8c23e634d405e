/*
 * Wraps zlib to compress a buffer in one call as a zlib or gzip stream, and to inflate either
 * format with a size cap. Compression sizes its output from deflateBound so that a single Z_FINISH
 * call completes, and any failure gives an empty array. Inflation grows its output in 64 KiB
 * chunks until the stream ends, and gives no value on a zlib error, truncated input or output
 * beyond maxSize.
 */
#include "compression.h"

#include <zlib.h>

namespace {

constexpr int ZLIB_WINDOW = 15;
// Under zlib's windowBits convention, adding 16 selects the gzip wrapper and adding 32 lets
// inflate detect either header.
constexpr int GZIP_WINDOW = 15 + 16;
constexpr int ANY_WINDOW = 15 + 32;
constexpr int MEMORY_LEVEL = 8;
constexpr qsizetype CHUNK = qsizetype{64} * 1024;

QByteArray deflateWith(const QByteArray &bytes, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    // deflateBound is the most deflate can emit for this input, so one Z_FINISH call fits; the 32
    // bytes add a margin.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))) + 32,
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    // A failed compression gives an empty array.
    if (status != Z_STREAM_END) {
        return {};
    }
    out.truncate(written);
    return out;
}

} // namespace

QByteArray zlibCompress(const QByteArray &bytes) {
    return deflateWith(bytes, ZLIB_WINDOW);
}

QByteArray gzipCompress(const QByteArray &bytes) {
    return deflateWith(bytes, GZIP_WINDOW);
}

std::optional<QByteArray> inflateAny(const QByteArray &bytes, qsizetype maxSize) {
    z_stream stream{};
    if (inflateInit2(&stream, ANY_WINDOW) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype before = out.size();
        // The cap is checked before each chunk, so the output can pass maxSize by up to one chunk;
        // that case is refused below.
        if (before > maxSize) {
            break;
        }
        out.resize(before + CHUNK);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = static_cast<uInt>(CHUNK);
        // Z_OK continues; input that runs out before the stream ends turns into Z_BUF_ERROR, which
        // leaves the loop and gives no value.
        status = inflate(&stream, Z_NO_FLUSH);
        // Shrinks the buffer to the bytes inflate actually wrote.
        out.resize(before + CHUNK - static_cast<qsizetype>(stream.avail_out));
    }
    inflateEnd(&stream);
    // Output of exactly maxSize bytes is still accepted.
    if (status != Z_STREAM_END || out.size() > maxSize) {
        return std::nullopt;
    }
    return out;
}
