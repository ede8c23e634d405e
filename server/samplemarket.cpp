/*
 * Generates the sample market's bar history on disk and serves it together with the running day
 * held in memory. prepare checks the manifest, which may wipe the folder and start afresh, builds
 * the universe from the creation day, and then extends each symbol: extend redraws from the file's
 * last day and appends the new one-minute bars, plus the matching fifteen-minute records, up to
 * the minute before now, and keeps today's full path. Requests go through barsAfter and
 * formingBar, which first call advance to carry the path past midnight into mExtra. They then
 * merge file records, mExtra and mPath. World symbols see the clock through localTime, seven hours
 * earlier.
 */
#include "samplemarket.h"

#include "core/aggregation.h"
#include "core/barfile.h"
#include "core/compression.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "daypath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// 2: world symbols' bars are stamped in UTC.
constexpr int MANIFEST_VERSION = 2;
constexpr int OTHER_DAYS = 90;       // history of the symbols that are not main ones
constexpr int EXPIRED_DAYS = 30;     // history of the expired warrant, up to its last day
constexpr double DIVIDEND_GAP = 0.9; // the dividend stock opens 10 % lower on its ex-date
constexpr int TAIL_RECORDS = 2000;   // enough to reach the day before the last one
constexpr int SPIKE_FROM_END = 40;   // the corrupted records, counted from the file's end
constexpr int SPIKE_LENGTH = 20;     // long enough to hold the close of a bar of up to 15 minutes
constexpr double SPIKE_FACTOR = 3.0;

int64_t minuteOf(int64_t dateTime) {
    return dt::minuteStart(dateTime);
}

std::vector<Bar> readTail(const QString &file, int records) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Rounds the size down to whole records, ignoring a partial trailing one; a file shorter than
    // the request is read from offset zero.
    const qint64 whole = f.size() / BAR_RECORD_SIZE * BAR_RECORD_SIZE;
    const qint64 take = std::min<qint64>(whole, qint64{records} * BAR_RECORD_SIZE);
    f.seek(whole - take);
    return byteToBars(f.read(take));
}

bool appendBytes(const QString &file, const QByteArray &bytes, qint64 cutBytes) {
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) {
        spdlog::error("market: cannot open {}", file);
        return false;
    }
    // Drops any partial trailing record plus cutBytes more, clamped at zero, and then writes at
    // that point, so the cut records are overwritten rather than kept.
    const qint64 keep = std::max<qint64>(0, f.size() / BAR_RECORD_SIZE * BAR_RECORD_SIZE - cutBytes);
    return f.resize(keep) && f.seek(keep) && f.write(bytes) == bytes.size();
}

// Appends one-minute bars to both history files; the last fifteen-minute record is brought up to
// date with the client's own aggregation, so the two files always agree.
bool appendBars(const QString &file, const std::vector<Bar> &bars, bool isFx) {
    if (bars.empty()) {
        return true;
    }
    const QString m15File = file + QStringLiteral(".m15");
    // The stored last fifteen-minute record is put back first so that the new minutes can extend
    // it.
    const std::optional<Bar> lastM15 = QFile::exists(m15File) ? readLastBar(m15File) : std::nullopt;
    std::vector<Bar> m15;
    if (lastM15) {
        m15.push_back(*lastM15);
    }
    for (const Bar &bar : bars) {
        addBar2TnBarList(bar, 15, m15, isFx);
    }
    // With a previous record, one record is cut from the .m15 file, so the rewritten list, which
    // starts with that record in its updated form, replaces it instead of duplicating it.
    return appendBytes(file, serialize(bars), 0) && appendBytes(m15File, serialize(m15), lastM15 ? BAR_RECORD_SIZE : 0);
}

// Multiplies a run of records near the end by a factor and back: a spike that a later jump
// cancels, which the client's corruption check must catch.
QByteArray withSpike(const QByteArray &records) {
    std::vector<Bar> bars = byteToBars(records);
    const auto n = static_cast<int>(bars.size());
    // Covers indices n-40 up to n-20, exclusive: with 1000 records that is 960 to 979. With n=30
    // only 0 to 9 are changed, and with 20 or fewer none are.
    for (int i = std::max(0, n - SPIKE_FROM_END); i < std::max(0, n - SPIKE_FROM_END + SPIKE_LENGTH); ++i) {
        Bar &b = bars[static_cast<size_t>(i)];
        b.mOpen *= SPIKE_FACTOR;
        b.mHigh *= SPIKE_FACTOR;
        b.mLow *= SPIKE_FACTOR;
        b.mClose *= SPIKE_FACTOR;
    }
    return serialize(bars);
}

} // namespace

int64_t localTime(const SymbolSpec &instrument, int64_t clockNow) {
    if (!instrument.mIsFx) {
        return clockNow;
    }
    // A clock time of 05:00 becomes 22:00 of the previous day.
    return toDateTimeInt(fromDateTimeInt(clockNow).addSecs(-int64_t{WORLD_BEHIND_MINUTES} * 60));
}

bool SampleMarket::prepare(const MarketSettings &settings, int64_t now) {
    mSettings = settings;
    // An empty file name gives the data subfolder itself.
    if (!QDir().mkpath(path(QString()))) {
        spdlog::error("market: cannot create {}", path(QString()));
        return false;
    }
    if (!readManifest(now)) {
        return false;
    }
    // The universe comes from the creation day, not from today's date.
    mUniverse = makeUniverse(mCreatedYmd);
    for (const SymbolSpec &instrument : mUniverse) {
        // operator[] creates the Series on first use.
        Series &series = mSeries[instrument.wireName()];
        series.mSpec = instrument;
        // Each symbol is extended to the time in its own zone.
        if (!extend(series, localTime(instrument, now))) {
            return false;
        }
    }
    spdlog::info("market: {} symbols ready, history since {}", mSeries.size(), firstDay(mUniverse.front()));
    return true;
}

// The manifest pins what the cached files were made from; any change starts them afresh.
bool SampleMarket::readManifest(int64_t now) {
    const QString file = path(QStringLiteral("manifest.json"));
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        // Parsing with exceptions off turns malformed JSON into a discarded value, which fails
        // is_object and counts as no manifest.
        const auto manifest = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
        // Any mismatch of version, seed or days leaves mCreatedYmd at 0, which regenerates
        // everything below.
        if (manifest.is_object() && manifest.value("version", 0) == MANIFEST_VERSION &&
            manifest.value("seed", quint64{0}) == mSettings.mSeed && manifest.value("days", 0) == mSettings.mDays) {
            mCreatedYmd = manifest.value("created", int64_t{0});
        }
        f.close();
    }
    if (mCreatedYmd == 0) {
        // Only a folder of ours is emptied: a manifest marks it, or it holds nothing yet.
        QDir folder(path(QString()));
        // f.exists() is true for a stale manifest too, so only a marked folder or an empty one is
        // wiped.
        if (!f.exists() && !folder.isEmpty()) {
            spdlog::error("market: {} holds files but no manifest.json; not a sample data folder", folder.path());
            return false;
        }
        spdlog::info("market: generating sample data in {}", folder.path());
        folder.removeRecursively();
        QDir().mkpath(path(QString()));
        // The creation day is the date of now, the clock's Vietnam time.
        mCreatedYmd = dt::date(now);
        const nlohmann::json manifest{{"version", MANIFEST_VERSION},
                                      {"seed", mSettings.mSeed},
                                      {"days", mSettings.mDays},
                                      {"created", mCreatedYmd}};
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::fromStdString(manifest.dump())) < 0) {
            spdlog::error("market: cannot write {}", file);
            return false;
        }
    }
    // Half of the shorter history before creation, at least two days: with mDays 366 that is 45
    // days back, and with mDays 3 it is 2.
    mDividendYmd = addDays(mCreatedYmd, -std::max(2, std::min(mSettings.mDays, OTHER_DAYS) / 2));
    // A Saturday moves to the following Monday.
    while (!isWeekday(mDividendYmd)) {
        mDividendYmd = addDays(mDividendYmd, 1);
    }
    return true;
}

int64_t SampleMarket::firstDay(const SymbolSpec &instrument) const {
    if (instrument.mLastYmd != 0) {
        // An expired symbol always gets 30 days up to its last day, whatever mDays is.
        return addDays(instrument.mLastYmd, -EXPIRED_DAYS);
    }
    // Main symbols get mDays of history; the others are capped at 90.
    return addDays(mCreatedYmd, -(instrument.mMain ? mSettings.mDays : std::min(mSettings.mDays, OTHER_DAYS)));
}

double SampleMarket::openFor(const Series &series, int64_t ymd, double previousClose) const {
    const bool exDate = ymd == mDividendYmd && series.mSpec.mName == QLatin1String(DIVIDEND_STOCK);
    return exDate ? previousClose * DIVIDEND_GAP : previousClose;
}

// Where drawing resumes: the day of the file's last record, drawn again from the close before it
// (so it comes out as it did), or the first day of the history for a new file.
SampleMarket::Resume SampleMarket::resumePoint(const Series &series) const {
    const std::vector<Bar> tail = readTail(path(series.mSpec.wireName()), TAIL_RECORDS);
    if (tail.empty()) {
        return {firstDay(series.mSpec), series.mSpec.mBasePrice, 0};
    }
    // The last day is drawn again in full, and mLast filters out the bars already stored.
    const int64_t day = dt::date(tail.back().mDateTime);
    const auto before =
        std::find_if(tail.rbegin(), tail.rend(), [day](const Bar &b) { return dt::date(b.mDateTime) < day; });
    // When every tail record is on the last day, the base price stands in for the earlier close.
    return {day, before != tail.rend() ? before->mClose : series.mSpec.mBasePrice, tail.back().mDateTime};
}

bool SampleMarket::extend(Series &series, int64_t now) {
    const SymbolSpec &instrument = series.mSpec;
    const QString file = path(instrument.wireName());
    auto [day, close, last] = resumePoint(series);
    const int64_t today = dt::date(now);
    // Expired symbols stop at their last day.
    const int64_t lastDay = instrument.mLastYmd != 0 ? std::min(instrument.mLastYmd, today) : today;
    std::vector<Bar> fresh;
    for (; day <= lastDay; day = addDays(day, 1)) {
        const double openFrom = openFor(series, day, close);
        std::vector<Bar> path = dayPath(instrument, mSettings.mSeed, day, openFrom);
        // Today's whole path is kept, including the minutes not yet reached, for the live stream.
        if (day == today) {
            series.mPathYmd = day;
            // The stored close is the one before openFor, so advance and the ex-date gap stay
            // consistent.
            series.mOpenFrom = close;
            series.mPath = path;
        }
        for (const Bar &bar : path) {
            // Today's bars are kept only for minutes before now's minute, so the running minute is
            // never written: at 10:15:30 the last bar kept is 10:14.
            if (bar.mDateTime > last && (day < today || minuteOf(bar.mDateTime) < minuteOf(now))) {
                fresh.push_back(bar);
            }
        }
        if (!path.empty()) {
            close = static_cast<float>(path.back().mClose); // as the file stores it
        }
    }
    // When today was not drawn, mPathYmd is still set to today so advance does not redraw it;
    // expired symbols keep an empty path.
    if (series.mPathYmd == 0) {
        series.mPathYmd = today;
        series.mOpenFrom = close;
        if (instrument.mLastYmd == 0) {
            series.mPath = dayPath(instrument, mSettings.mSeed, today, openFor(series, today, close));
        }
    }
    if (!appendBars(file, fresh, instrument.mIsFx)) {
        return false;
    }
    // When nothing new is written, this stays at the previous last record, or 0 for a new empty
    // file.
    series.mFileEnd = fresh.empty() ? last : fresh.back().mDateTime;
    return true;
}

void SampleMarket::advance(Series &series, int64_t now) {
    const int64_t today = dt::date(now);
    // Expired symbols never roll over, and a path already on today is left alone.
    if (series.mSpec.mLastYmd != 0 || series.mPathYmd >= today) {
        return;
    }
    // The server ran past midnight: the rest of the old day becomes history of this run.
    for (int64_t day = series.mPathYmd; day < today; day = addDays(day, 1)) {
        // The newest bar already served from the file or from mExtra, so the old day's bars are
        // not added twice.
        const int64_t known = series.mExtra.empty() ? series.mFileEnd : series.mExtra.back().mDateTime;
        for (const Bar &bar : series.mPath) {
            if (bar.mDateTime > known) {
                series.mExtra.push_back(bar);
            }
        }
        // The float cast matches the precision of the stored close, as extend does.
        if (!series.mPath.empty()) {
            series.mOpenFrom = static_cast<float>(series.mPath.back().mClose);
        }
        const int64_t next = addDays(day, 1);
        // Several missed days are stepped through one at a time, each drawn from the seed and the
        // previous close.
        series.mPath = dayPath(series.mSpec, mSettings.mSeed, next, openFor(series, next, series.mOpenFrom));
        series.mPathYmd = next;
    }
}

SampleMarket::Series *SampleMarket::find(const QString &wireName) {
    const auto it = mSeries.find(wireName);
    // The pointer into the std::map stays valid, because map nodes do not move when others are
    // inserted.
    return it == mSeries.end() ? nullptr : &it->second;
}

std::optional<int64_t> SampleMarket::lastDateTime(const QString &wireName) const {
    const auto it = mSeries.find(wireName);
    if (it == mSeries.end()) {
        return std::nullopt;
    }
    // The newest completed bar known: the end of mExtra if any, else the file's end.
    return it->second.mExtra.empty() ? it->second.mFileEnd : it->second.mExtra.back().mDateTime;
}

const SymbolSpec *SampleMarket::findWire(const QString &wireName) const {
    const auto it = mSeries.find(wireName);
    return it == mSeries.end() ? nullptr : &it->second.mSpec;
}

std::vector<Bar> SampleMarket::barsAfter(const QString &wireName, int64_t fromDateTime, int64_t clockNow) {
    Series *series = find(wireName);
    if (series == nullptr) {
        return {};
    }
    const int64_t now = localTime(series->mSpec, clockNow);
    // Rolling over first means that a request after midnight sees the new day.
    advance(*series, now);
    std::vector<Bar> bars;
    const int64_t fromMinute = minuteOf(fromDateTime);
    // The file is read only when it holds minutes after fromMinute.
    if (fromMinute < minuteOf(series->mFileEnd)) {
        QFile f(path(wireName));
        if (f.open(QIODevice::ReadOnly)) {
            // Records are ordered by minute: a binary search finds the first later one.
            qint64 low = 0;
            // Finds the first record whose minute is later than fromMinute: with minutes 0900,
            // 0901 and 0902 and a start of 0901, low ends at 2. An unreadable probe counts as
            // later.
            qint64 high = f.size() / BAR_RECORD_SIZE;
            while (low < high) {
                const qint64 mid = (low + high) / 2;
                f.seek(mid * BAR_RECORD_SIZE);
                const std::vector<Bar> probe = byteToBars(f.read(BAR_RECORD_SIZE));
                const bool earlier = !probe.empty() && minuteOf(probe.front().mDateTime) <= fromMinute;
                (earlier ? low = mid + 1 : high = mid);
            }
            f.seek(low * BAR_RECORD_SIZE);
            bars = byteToBars(f.read((f.size() / BAR_RECORD_SIZE - low) * BAR_RECORD_SIZE));
        }
    }
    // Taking the maximum keeps the in-memory bars from overlapping the file's bars or falling at
    // or before fromMinute.
    const int64_t known = std::max(fromMinute, minuteOf(series->mFileEnd));
    // mExtra precedes mPath, so the appended bars stay in time order.
    for (const std::vector<Bar> *list : {&series->mExtra, &series->mPath}) {
        for (const Bar &bar : *list) {
            // Only completed minutes are returned, which excludes the running one.
            if (minuteOf(bar.mDateTime) > known && minuteOf(bar.mDateTime) < minuteOf(now)) {
                bars.push_back(bar);
            }
        }
    }
    return bars;
}

std::optional<Bar> SampleMarket::formingBar(const QString &wireName, int64_t clockNow) {
    Series *series = find(wireName);
    if (series == nullptr) {
        return std::nullopt;
    }
    const int64_t now = localTime(series->mSpec, clockNow);
    advance(*series, now);
    const auto it = std::find_if(series->mPath.begin(), series->mPath.end(),
                                 [now](const Bar &b) { return minuteOf(b.mDateTime) == minuteOf(now); });
    if (it == series->mPath.end()) {
        return std::nullopt;
    }
    // The minute's final bar is revealed second by second: the close walks from the open to the
    // final close, the range widens to the final one and the volume grows.
    const Bar &final = *it;
    // part is (second + 1) / 60: 1/60 at second 0, 0.5 at second 29, and 1 at second 59, where the
    // bar equals the final one.
    const double part = static_cast<double>(dt::time(now) % 100 + 1) / 60.0;
    // Open 100 and final close 106 give 103 at part 0.5.
    const double close = roundPrice(series->mSpec, final.mOpen + (final.mClose - final.mOpen) * part);
    // The high reaches past the larger of open and current close by the final upper wick scaled by
    // part, and equals the final high at part 1.
    const double high = roundPrice(series->mSpec, std::max(final.mOpen, close) +
                                                      (final.mHigh - std::max(final.mOpen, final.mClose)) * part);
    const double low = roundPrice(series->mSpec, std::min(final.mOpen, close) -
                                                     (std::min(final.mOpen, final.mClose) - final.mLow) * part);
    Bar bar = final;
    bar.mClose = close;
    // Clamped again after rounding so that the high never falls below the open or close and the
    // low never rises above them.
    bar.mHigh = std::max({high, final.mOpen, close});
    bar.mLow = std::min({low, final.mOpen, close});
    // The volume grows with part but is never below 1.
    bar.mVol = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(final.mVol) * part));
    return bar;
}

std::optional<QByteArray> SampleMarket::historyGz(const QString &fileName) {
    // Names are checked before any path is built from them.
    if (!isSafeFileName(fileName) || !fileName.endsWith(QLatin1String(".gz"))) {
        return std::nullopt;
    }
    const QString raw = fileName.chopped(3);
    // "FPT.m15.gz" gives the raw file "FPT.m15" and the wire name "FPT"; "1EUR-USD.gz" gives
    // "1EUR-USD" for both.
    const QString wire = raw.endsWith(QLatin1String(".m15")) ? raw.chopped(4) : raw;
    if (find(wire) == nullptr) {
        return std::nullopt;
    }
    QFile rawFile(path(raw));
    if (!rawFile.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    if (wire == mSettings.mCorruptSymbol) {
        // The corrupted symbol is compressed fresh on every request and never cached; both of its
        // files get the spike.
        return gzipCompress(withSpike(rawFile.readAll()));
    }
    // The compressed copy is cached beside the history file and rebuilt when that has grown.
    QFile gz(path(fileName));
    // The cache is used when it is at least as new as the raw file.
    if (QFileInfo(gz).exists() && QFileInfo(gz).lastModified() >= QFileInfo(rawFile).lastModified() &&
        gz.open(QIODevice::ReadOnly)) {
        return gz.readAll();
    }
    const QByteArray packed = gzipCompress(rawFile.readAll());
    // A failed cache write is only logged; the compressed data is still returned.
    if (!gz.open(QIODevice::WriteOnly) || gz.write(packed) != packed.size()) {
        spdlog::error("market: cannot cache {}", gz.fileName());
    }
    return packed;
}

std::vector<Bar> SampleMarket::aggregatedBars(const QString &name, int tf) const {
    // Looks symbols up by plain name, not by wire name.
    const auto it =
        std::find_if(mUniverse.begin(), mUniverse.end(), [&name](const SymbolSpec &s) { return s.mName == name; });
    if (it == mUniverse.end()) {
        return {};
    }
    QFile f(path(it->wireName() + QStringLiteral(".m15")));
    std::vector<Bar> days;
    // A missing fifteen-minute file gives no bars.
    if (f.open(QIODevice::ReadOnly)) {
        for (const Bar &bar : byteToBars(f.readAll())) {
            addBar2TnBarList(bar, tf, days, it->mIsFx);
        }
    }
    return days;
}

QString SampleMarket::path(const QString &fileName) const {
    // An empty name gives the subfolder path with a trailing slash.
    return mSettings.mDataDir + QStringLiteral("/data/") + fileName;
}
