#include "historyappend.h"

#include "core/aggregation.h"
#include "core/barfile.h"
#include "core/logging.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace {

// How far back from a file's end a damaged tail is searched for the last valid record.
constexpr qint64 TAIL_SEARCH_RECORDS = 64;

struct StoredRecord {
    qint64 position = 0; // byte offset of the record in its file
    Bar bar;
};

// The last record of the file that reads as a valid bar, searched backwards over its last whole
// records; records after it (a torn or zeroed tail) are logged as damaged.
std::optional<StoredRecord> lastValidRecord(QFile &file, const QString &path) {
    const qint64 wholeSize = file.size() - file.size() % BAR_RECORD_SIZE;
    const qint64 span = std::min(wholeSize, TAIL_SEARCH_RECORDS * BAR_RECORD_SIZE);
    if (span == 0 || !file.seek(wholeSize - span)) {
        return std::nullopt;
    }
    const QByteArray tail = file.read(span);
    if (tail.size() != span) {
        spdlog::error("save2File: cannot read the tail of {}: {}", path, file.errorString());
        return std::nullopt;
    }
    for (qint64 offset = span - BAR_RECORD_SIZE; offset >= 0; offset -= BAR_RECORD_SIZE) {
        const std::vector<Bar> bars = byteToBars(QByteArrayView(tail).sliced(offset, BAR_RECORD_SIZE));
        if (!bars.empty()) {
            const qint64 position = wholeSize - span + offset;
            if (position + BAR_RECORD_SIZE != file.size()) {
                spdlog::error("save2File: {} has a damaged tail of {} bytes after its last valid record", path,
                              file.size() - position - BAR_RECORD_SIZE);
            }
            return StoredRecord{position, bars.front()};
        }
    }
    spdlog::error("save2File: no valid record in the last {} bytes of {}", span, path);
    return std::nullopt;
}

// Writes bytes at position, replacing everything from there to the end.
bool writeTail(QFile &file, const QString &path, qint64 position, const QByteArray &bytes) {
    if (!file.seek(position) || file.write(bytes) != bytes.size() || !file.flush() ||
        (file.size() != position + bytes.size() && !file.resize(position + bytes.size()))) {
        spdlog::error("save2File: writing {} failed: {}", path, file.errorString());
        return false;
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("save2File: writing {} failed: {}", path, file.errorString());
        return false;
    }
    return true;
}

// The position of the bar stored as record in the series, searched from the end.
std::optional<size_t> findInSeries(const std::vector<Bar> &bars, int64_t dateTime) {
    for (size_t k = bars.size(); k-- > 0;) {
        if (bars[k].mDateTime == dateTime) {
            return k;
        }
    }
    return std::nullopt;
}

// Brings the stored fifteen-minute bar up to date with what live data added to its last minute.
void growSeed(Bar &seed, const Bar &stored, const Bar &current) {
    seed.mVol += current.mVol - stored.mVol;
    seed.mHigh = std::max(seed.mHigh, current.mHigh);
    seed.mLow = std::min(seed.mLow, current.mLow);
    seed.mClose = current.mClose;
}

bool appendFifteen(const QString &m15Path, const std::vector<Bar> &t1Bars, size_t first, const Bar &stored, bool isFx) {
    QFile file(m15Path);
    std::optional<StoredRecord> seed;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadWrite)) {
            spdlog::error("save2File: cannot open {}: {}", m15Path, file.errorString());
            return false;
        }
        if (file.size() >= BAR_RECORD_SIZE) {
            seed = lastValidRecord(file, m15Path);
            if (!seed) {
                // Keep the file as it is: the loader judges and repairs a file without valid records.
                return false;
            }
        }
    }
    std::vector<Bar> accumulator;
    if (seed) {
        accumulator.push_back(seed->bar);
        if (stored.mVol < t1Bars[first].mVol) {
            growSeed(accumulator.front(), stored, t1Bars[first]);
        }
    }
    for (size_t k = seed ? first + 1 : first; k < t1Bars.size(); ++k) {
        addBar2TnBarList(t1Bars[k], 15, accumulator, isFx);
    }
    const QByteArray bytes = serialize(accumulator);
    return seed ? writeTail(file, m15Path, seed->position, bytes) : writeWhole(m15Path, bytes);
}

} // namespace

AppendResult appendHistory(const QString &m1Path, const QString &m15Path, const std::vector<Bar> &t1Bars, bool isFx) {
    if (t1Bars.empty()) {
        return AppendResult::NothingToWrite;
    }
    QFile file(m1Path);
    if (!file.exists()) {
        return AppendResult::NothingToWrite;
    }
    if (!file.open(QIODevice::ReadWrite)) {
        spdlog::error("save2File: cannot open {}: {}", m1Path, file.errorString());
        return AppendResult::Failed;
    }
    const std::optional<StoredRecord> last = lastValidRecord(file, m1Path);
    if (!last) {
        return AppendResult::NothingToWrite;
    }
    const std::optional<size_t> first = findInSeries(t1Bars, last->bar.mDateTime);
    if (!first) {
        spdlog::debug("save2File: the bars of {} do not join its last record {}", m1Path, last->bar.toString());
        return AppendResult::NothingToWrite;
    }
    const std::vector<Bar> newBars(t1Bars.begin() + static_cast<std::ptrdiff_t>(*first), t1Bars.end());
    if (!writeTail(file, m1Path, last->position, serialize(newBars))) {
        return AppendResult::Failed;
    }
    return appendFifteen(m15Path, t1Bars, *first, last->bar, isFx) ? AppendResult::Written : AppendResult::Failed;
}
