#include "historyappend.h"

#include "core/aggregation.h"
#include "core/barfile.h"
#include "core/datetime.h"
#include "core/logging.h"

#include <algorithm>

namespace {

// How far back from a file's end a damaged tail is searched for the last valid record.
constexpr qint64 TAIL_SEARCH_RECORDS = 64;

// The first read of the one-minute records behind the ".m15" file's last bar: a slot holds at most
// sixteen minutes, so an up-to-date ".m15" file needs one read; a lagging one needs a few more.
constexpr qint64 REFOLD_FIRST_RECORDS = 64;
constexpr qint64 REFOLD_GROWTH = 4;

constexpr int M15 = 15;

// Both files are written without Qt's write buffer: every write reaches the system at once, and a
// failing one carries the system's reason.
constexpr QIODevice::OpenMode HISTORY_OPEN_MODE = QIODevice::ReadWrite | QIODevice::Unbuffered;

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

// Writes bytes at position, replacing everything from there to the end. A write that stops short
// (a nearly full disk) is followed by one for the rest, so that the write which fails is the one
// the system gives its reason for.
bool writeTail(QFile &file, const QString &path, qint64 position, const QByteArray &bytes) {
    if (!file.seek(position)) {
        spdlog::error("save2File: cannot seek in {}: {}", path, file.errorString());
        return false;
    }
    for (qint64 done = 0; done < bytes.size();) {
        QString why;
        const qint64 written = historyWriteCall()(file, QByteArrayView(bytes).sliced(done), why);
        if (written <= 0) {
            spdlog::error("save2File: writing {} failed after {} of {} bytes: {}", path, done, bytes.size(), why);
            return false;
        }
        done += written;
    }
    if (file.size() != position + bytes.size() && !file.resize(position + bytes.size())) {
        spdlog::error("save2File: cannot cut {}: {}", path, file.errorString());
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

struct MinuteTail {
    std::vector<Bar> bars;    // the valid records from the minute asked for on
    bool reachesBack = false; // the file holds that minute or an earlier one
};

// The one-minute records from the minute of from on, read from the file's end in growing steps
// until the read holds an earlier record or the whole file: the cost follows how far the ".m15"
// file lags, not the length of the history.
std::optional<MinuteTail> minutesFrom(QFile &file, const QString &path, int64_t from) {
    const int64_t fromMinute = dt::minuteStart(from);
    const qint64 whole = file.size() - file.size() % BAR_RECORD_SIZE;
    for (qint64 span = std::min(whole, REFOLD_FIRST_RECORDS * BAR_RECORD_SIZE);;
         span = std::min(whole, span * REFOLD_GROWTH)) {
        if (!file.seek(whole - span)) {
            spdlog::error("save2File: cannot seek in {}: {}", path, file.errorString());
            return std::nullopt;
        }
        const QByteArray bytes = file.read(span);
        if (bytes.size() != span) {
            spdlog::error("save2File: cannot read the tail of {}: {}", path, file.errorString());
            return std::nullopt;
        }
        std::vector<Bar> bars = byteToBars(bytes);
        const bool earlier = !bars.empty() && dt::minuteStart(bars.front().mDateTime) < fromMinute;
        if (earlier || span == whole) {
            MinuteTail tail;
            tail.reachesBack = !bars.empty() && dt::minuteStart(bars.front().mDateTime) <= fromMinute;
            const auto first = std::find_if(
                bars.begin(), bars.end(), [&](const Bar &bar) { return dt::minuteStart(bar.mDateTime) >= fromMinute; });
            tail.bars.assign(first, bars.end());
            return tail;
        }
    }
}

// Whether the minute bar falls into the fifteen-minute bar's slot.
bool inSlotOf(const Bar &quarter, const Bar &minute, bool isFx) {
    std::vector<Bar> probe{quarter};
    addBar2TnBarList(minute, M15, probe, isFx);
    return probe.size() == 1;
}

// Rewrites the ".m15" file from its last valid record on with the fold of the one-minute records
// from that record's first minute on, so a file that an interrupted save left behind catches up.
bool appendFifteen(QFile &m1, const QString &m1Path, const QString &m15Path, bool isFx) {
    QFile file(m15Path);
    if (!file.exists() || file.size() < BAR_RECORD_SIZE) {
        spdlog::debug("save2File: no fifteen-minute history in {}; the loader downloads it", m15Path);
        return true;
    }
    if (!file.open(HISTORY_OPEN_MODE)) {
        spdlog::error("save2File: cannot open {}: {}", m15Path, file.errorString());
        return false;
    }
    const std::optional<StoredRecord> seed = lastValidRecord(file, m15Path);
    if (!seed) {
        // Keep the file as it is: the loader judges and repairs a file without valid records.
        return false;
    }
    const std::optional<MinuteTail> minutes = minutesFrom(m1, m1Path, seed->bar.mDateTime);
    if (!minutes) {
        return false;
    }
    std::vector<Bar> quarters;
    for (const Bar &bar : minutes->bars) {
        addBar2TnBarList(bar, M15, quarters, isFx);
    }
    if (quarters.empty()) {
        return true; // the ".m15" file reaches further than the one-minute file
    }
    if (!minutes->reachesBack) {
        // The one-minute file starts after the seed's first minute: the seed keeps what only it holds.
        if (inSlotOf(seed->bar, quarters.front(), isFx)) {
            quarters.erase(quarters.begin());
        }
        quarters.insert(quarters.begin(), seed->bar);
    }
    const QByteArray bytes = serialize(quarters);
    if (file.seek(seed->position) && file.read(bytes.size() + 1) == bytes) {
        return true; // already in step: a load that checks an up-to-date file writes nothing
    }
    return writeTail(file, m15Path, seed->position, bytes);
}

} // namespace

HistoryWriteCall &historyWriteCall() {
    static HistoryWriteCall call = writeToDisk;
    return call;
}

qint64 writeToDisk(QFile &file, QByteArrayView bytes, QString &why) {
    const qint64 written = file.write(bytes.data(), bytes.size());
    if (written <= 0) {
        why = file.errorString();
    }
    return written;
}

bool catchUpFifteen(const QString &m1Path, const QString &m15Path, bool isFx) {
    QFile m1(m1Path);
    if (!m1.open(QIODevice::ReadOnly)) {
        spdlog::error("catchUpFifteen: cannot open {}: {}", m1Path, m1.errorString());
        return false;
    }
    return appendFifteen(m1, m1Path, m15Path, isFx);
}

std::optional<Bar> lastStoredBar(const QString &m1Path) {
    QFile file(m1Path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const std::optional<StoredRecord> last = lastValidRecord(file, m1Path);
    return last ? std::optional<Bar>(last->bar) : std::nullopt;
}

AppendResult appendHistory(const QString &m1Path, const QString &m15Path, const std::vector<Bar> &t1Bars, bool isFx) {
    if (t1Bars.empty()) {
        return AppendResult::NothingToWrite;
    }
    QFile file(m1Path);
    if (!file.exists()) {
        return AppendResult::NothingToWrite;
    }
    if (!file.open(HISTORY_OPEN_MODE)) {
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
    return appendFifteen(file, m1Path, m15Path, isFx) ? AppendResult::Written : AppendResult::Failed;
}
