/*
 * Converts bar lists to and from the 28-byte little-endian records and reads them from history
 * files. Writing packs each bar field by field into one buffer. Reading decodes only whole records
 * and drops any that fail the bar filter or do not reach a later minute, so the result rises
 * strictly by minute. readLastBar seeks to the last whole record and decodes it through readBars;
 * getLastBarDdays turns that bar's date into a day number.
 */
#include "barfile.h"

#include "datetime.h"
#include "logging.h"

#include <QtEndian>

#include <bit>

namespace {

uint32_t loadU32(const char *p) {
    return qFromLittleEndian<quint32>(p);
}

float loadF32(const char *p) {
    return std::bit_cast<float>(qFromLittleEndian<quint32>(p));
}

void storeU32(char *p, uint32_t v) {
    qToLittleEndian<quint32>(v, p);
}

// Prices are narrowed to float, so a stored price keeps about seven significant digits.
void storeF32(char *p, double v) {
    qToLittleEndian<quint32>(std::bit_cast<quint32>(static_cast<float>(v)), p);
}

} // namespace

QByteArray serialize(const std::vector<Bar> &bars) {
    // One allocation of count × 28 bytes, left uninitialised because every byte is then written.
    QByteArray out(static_cast<qsizetype>(bars.size()) * BAR_RECORD_SIZE, Qt::Uninitialized);
    char *p = out.data();
    for (const Bar &bar : bars) {
        storeU32(p, static_cast<uint32_t>(dt::date(bar.mDateTime)));
        storeU32(p + 4, static_cast<uint32_t>(dt::time(bar.mDateTime)));
        storeF32(p + 8, bar.mOpen);
        storeF32(p + 12, bar.mHigh);
        storeF32(p + 16, bar.mLow);
        storeF32(p + 20, bar.mClose);
        // Only the low 32 bits of the volume are stored.
        storeU32(p + 24, static_cast<uint32_t>(bar.mVol));
        p += BAR_RECORD_SIZE;
    }
    return out;
}

std::vector<Bar> byteToBars(QByteArrayView bytes) {
    std::vector<Bar> bars;
    // Integer division drops a trailing partial record: 60 bytes give two records and the last 4
    // bytes are ignored.
    const qsizetype count = bytes.size() / BAR_RECORD_SIZE;
    bars.reserve(static_cast<size_t>(count));
    const char *p = bytes.data();
    int64_t lastMinute = 0;
    for (qsizetype i = 0; i < count; ++i, p += BAR_RECORD_SIZE) {
        // Built in place: a bar built on the stack and copied costs a store-forwarding stall per
        // record, once most of the decoder's time.
        const Bar &bar = bars.emplace_back(loadU32(p), loadU32(p + 4), loadF32(p + 8), loadF32(p + 12), loadF32(p + 16),
                                           loadF32(p + 20), loadU32(p + 24));
        // Removing the seconds gives the minute: 20240315093045 becomes 20240315093000.
        const int64_t minute = bar.mDateTime - bar.mDateTime % 100; // never negative here
        // The first kept bar has nothing to compare with; after it, a record in the same or an
        // earlier minute than the last kept one is dropped, and the kept one stays.
        if (!bar.isValid() || (bars.size() > 1 && lastMinute >= minute)) {
            bars.pop_back();
            continue;
        }
        lastMinute = minute;
    }
    return bars;
}

std::vector<Bar> readBars(QFile &file, qint64 count) {
    if (count == 0) {
        // A count of 0 becomes the whole file length, so it reads only from position 0; from any
        // later position the check below refuses it.
        count = file.size();
    }
    // Asking for more than the file still holds can only fail; refuse before allocating for it.
    if (count < 0 || count > file.size() - file.pos()) {
        spdlog::error("readBars failed");
        return {};
    }
    const QByteArray bytes = file.read(count);
    // A short read still gives an empty list rather than a partial decode.
    if (bytes.size() != count) {
        spdlog::error("readBars failed");
        return {};
    }
    return byteToBars(bytes);
}

std::optional<Bar> readLastBar(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("readLastBar: cannot open {}: {}", path, file.errorString());
        return std::nullopt;
    }
    const qint64 size = file.size();
    // A torn write can leave a partial record at the end; the last whole record is the last bar.
    const qint64 wholeSize = size - size % BAR_RECORD_SIZE;
    if (wholeSize != size) {
        spdlog::error("readLastBar: {} ends with a partial record ({} bytes)", path, size);
    }
    // Under 28 bytes there is no whole record to seek to.
    if (wholeSize < BAR_RECORD_SIZE || !file.seek(wholeSize - BAR_RECORD_SIZE)) {
        spdlog::error("readLastBar: {} holds no whole record ({} bytes)", path, size);
        return std::nullopt;
    }
    const std::vector<Bar> bars = readBars(file, BAR_RECORD_SIZE);
    if (bars.empty()) {
        spdlog::error("readLastBar: the last record of {} is not a valid bar", path);
        return std::nullopt;
    }
    return bars.front();
}

std::optional<int64_t> getLastBarDdays(const QString &path) {
    const std::optional<Bar> last = readLastBar(path);
    if (!last) {
        return std::nullopt;
    }
    return ddaysOfDate(dt::date(last->mDateTime));
}
