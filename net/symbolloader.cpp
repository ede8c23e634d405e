/*
 * Loads a symbol's bar history from its one-minute file and its ".m15" file into the symbol's
 * series, and pages older history into the shown series on request. Before reading, loadData
 * fetches either file when it is missing, has no readable last bar, or is more than 150 days old,
 * then settles damaged files set aside earlier. Timeframes below 15 minutes fold the one-minute
 * tail and longer ones the ".m15" tail; the bars are then checked for adjustment and the
 * indicators updated. loadMoreData replaces the shown list with a longer tail of the same file and
 * keeps the view's anchor bar in place.
 */
#include "symbolloader.h"

#include "core/aggregation.h"
#include "core/appfiles.h"
#include "core/barfile.h"
#include "core/datetime.h"
#include "core/historyappend.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolfile.h"
#include "core/symbolservices.h"
#include "core/symbolwindow.h"
#include "core/syminfo.h"
#include "core/timeframe.h"
#include "core/translations.h"
#include "net/download.h"
#include "net/historyrepair.h"

#include <QCoro/QCoroTimer>
#include <QDate>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// The bars a view gets from one read; CHUNK is the same count in file bytes, the unit every read
// and seek here works in.
constexpr size_t SHOWN_BARS = 600;
constexpr qint64 CHUNK = static_cast<qint64>(SHOWN_BARS) * BAR_RECORD_SIZE; // 16800 bytes
// A file whose last bar is more than this many days before today is downloaded again, as a fresh
// copy only.
constexpr int64_t STALE_DAYS = 150;
constexpr int M15 = 15;
constexpr auto BUSY_WAIT = std::chrono::milliseconds(200);
constexpr double LOAD_ADJUST_THRESHOLD = 0.98;

struct HistoryPaths {
    QString mM1;
    QString mM15;
};

// Which of the two files loadData fetches before reading.
struct DownloadPlan {
    bool mM1 = false;
    bool mM15 = false;
    bool mFresh = false; // a file was found stale: ask only for a fresh copy
};

std::optional<HistoryPaths> historyPaths(const QString &name) {
    const std::optional<QString> m1 = symbolFilePath(name);
    const std::optional<QString> m15 = symbolFilePath(name, M15_SUFFIX);
    if (!m1 || !m15) {
        return std::nullopt;
    }
    return HistoryPaths{*m1, *m15};
}

// True when the file must be fetched: it is absent, it has no readable last bar, or its last bar
// is over 150 days old. Only the last case sets stale, and nothing clears it, so one flag serves
// both files.
bool needsDownload(const QString &path, int64_t today, bool &stale) {
    if (!QFile::exists(path)) {
        return true;
    }
    const std::optional<int64_t> last = getLastBarDdays(path);
    if (!last) {
        return true; // no readable last bar: only a new copy can help
    }
    if (today - *last > STALE_DAYS) {
        stale = true;
        return true;
    }
    return false;
}

// Example: a one-minute file ending 200 days ago and a current .m15 file give mM1 and mFresh true,
// mM15 false.
DownloadPlan planDownloads(const HistoryPaths &paths) {
    const QDate today = QDate::currentDate();
    const int64_t todayDdays = ddays(today.year(), today.month(), today.day());
    DownloadPlan plan;
    plan.mM1 = needsDownload(paths.mM1, todayDdays, plan.mFresh);
    plan.mM15 = needsDownload(paths.mM15, todayDdays, plan.mFresh);
    return plan;
}

// The chart window when it can show a download's progress (a QObject declaring the interface).
QPointer<QObject> statusWindow(const Symbol &symbol) {
    auto *object = dynamic_cast<QObject *>(symbol.mWindow);
    // A window without the progress interface yields null, so the download runs without showing
    // progress.
    return qobject_cast<DownloadStatusView *>(object) != nullptr ? object : nullptr;
}

// The two downloads run one after the other into the data directory, each under the compressed
// wire name; the .m15 name puts its suffix before the compression suffix.
QCoro::Task<> fetchHistory(QString wireName, QPointer<QObject> window, DownloadPlan plan) {
    DownloadOptions options;
    options.onlyFresh = plan.mFresh;
    options.window = window;
    const QString dir = QStringLiteral("data");
    if (plan.mM1) {
        co_await downloadFile(dir, wireName + GZ_SUFFIX, options);
    }
    if (plan.mM15) {
        co_await downloadFile(dir, wireName + M15_SUFFIX + GZ_SUFFIX, options);
    }
}

// False while a damaged file had to be put back because nothing replaced it.
bool settleRepairs(const QString &name) {
    // Both files are settled even when the first was restored, since both calls run before the
    // test.
    const bool m1Back = settleHistoryAside(name, {}) == AsideOutcome::Restored;
    const bool m15Back = settleHistoryAside(name, M15_SUFFIX) == AsideOutcome::Restored;
    if (m1Back || m15Back) {
        spdlog::error("loadData {}: the repair waits for a download; the damaged history is kept", name);
        return false;
    }
    return true;
}

bool isKnownTimeframe(int minutes) {
    return std::find(TF_MINUTES.begin(), TF_MINUTES.end(), minutes) != TF_MINUTES.end();
}

// Opens the one-minute file and cuts a partial record off its end; false when nothing is left.
bool openMinuteFile(QFile &file) {
    // Opened for writing too, so a trailing partial record can be cut in place.
    if (!file.open(QIODevice::ReadWrite)) {
        spdlog::error("loadData: cannot open {}: {}", file.fileName(), file.errorString());
        return false;
    }
    const qint64 size = file.size();
    // With 28-byte records (16800 / 600), a 1000-byte file keeps 980 bytes: the 20 trailing bytes
    // of a partial record are dropped.
    const qint64 whole = size - size % BAR_RECORD_SIZE;
    if (whole != size) {
        spdlog::info("loadData: {} cut from {} to {} bytes", file.fileName(), size, whole);
        if (!file.resize(whole)) {
            spdlog::error("loadData: cannot cut {}: {}", file.fileName(), file.errorString());
            return false;
        }
    }
    // An empty file is deleted, so the next load finds it absent and downloads it again.
    if (whole == 0) {
        file.close();
        spdlog::info("delete zero file");
        file.remove();
        return false;
    }
    return true;
}

// The last whole records of the file, at most bytes of them.
std::vector<Bar> readTail(QFile &file, qint64 bytes) {
    // Counts from the last whole record, so a partial record is never read; a zero byte count or a
    // failed seek gives no bars.
    const qint64 whole = file.size() - file.size() % BAR_RECORD_SIZE;
    const qint64 count = std::min(whole, bytes);
    if (count <= 0 || !file.seek(whole - count)) {
        return {};
    }
    return readBars(file, count);
}

void foldInto(const std::vector<Bar> &bars, int tf, std::vector<Bar> &list, bool isFx) {
    for (const Bar &bar : bars) {
        addBar2TnBarList(bar, tf, list, isFx);
    }
}

void foldInto(const std::vector<Bar> &bars, int tf, BarSeries &series, bool isFx) {
    series.editTail([&](std::vector<Bar> &list) { foldInto(bars, tf, list, isFx); });
}

// A ".m15" file can lag the one-minute file (a download held back until the one-minute file had
// grown, a save cut short): the series built from it would miss those minutes for good, since live
// bars fold only the minutes after them. A file that cannot catch up is read as it is.
void catchUpQuarters(Symbol &symbol, const HistoryPaths &paths) {
    // Skipped when there is no .m15 file; readFromM15 then reports the missing file.
    if (QFile::exists(paths.mM15) && !catchUpFifteen(paths.mM1, paths.mM15, symbol.isFx())) {
        spdlog::error("loadData {}: the m15 file could not catch up with the one-minute file", symbol.mName);
    }
}

// Timeframes of 15 minutes and more: the last 600 minutes, and mTnBars from the ".m15" file.
std::optional<std::vector<Bar>> readFromM15(Symbol &symbol, QFile &m1, const HistoryPaths &paths) {
    // Minutes already in mT1Bars are kept; only an empty list takes the file's last 600 records.
    if (symbol.mT1Bars.empty()) {
        symbol.mT1Bars = readTail(m1, CHUNK);
    }
    m1.close();
    catchUpQuarters(symbol, paths);
    QFile m15(paths.mM15);
    if (!m15.exists()) {
        spdlog::error("loadData {}: no m15 file", symbol.mName);
        return std::nullopt;
    }
    // An empty file is removed, so the next load fetches it again.
    if (m15.size() == 0) {
        spdlog::error("m15 file error");
        spdlog::info("delete m15 file");
        m15.remove();
        return std::nullopt;
    }
    std::vector<Bar> bars;
    if (m15.open(QIODevice::ReadOnly)) {
        // Enough fifteen-minute records for 600 bars of the timeframe: for 60 minutes, 60 × 16800
        // / 15 = 67200 bytes, which is 2400 records folded into 600 hourly bars.
        bars = readTail(m15, symbol.mTF * CHUNK / M15);
        m15.close();
    }
    // An unreadable file is set aside for the next load's download to replace.
    if (bars.empty()) {
        spdlog::error("m15 file error");
        setHistoryAside(symbol.mName, M15_SUFFIX);
        return std::nullopt;
    }
    if (symbol.mTF == M15) {
        symbol.mTnBars = bars;
    } else {
        foldInto(bars, symbol.mTF, symbol.mTnBars, symbol.isFx());
    }
    // The unfolded fifteen-minute bars are what loadData checks for adjustment.
    return bars;
}

void repairCorrupted(Symbol &symbol) {
    // Both files go aside and every series in memory is reset, so no corrupt bars stay shown.
    setHistoryAside(symbol.mName, {});
    setHistoryAside(symbol.mName, M15_SUFFIX);
    if (symbolServices().toastOnHome) {
        symbolServices().toastOnHome(symbol.mName + ::text(u"msg", u"data_corrupted"));
    }
    symbol.resetAllData();
}

// Timeframes below 15 minutes: the one-minute file's tail in blocks of 600 records, the odd part
// first, each folded into mTnBars; mT1Bars takes the last block.
std::optional<std::vector<Bar>> readMinutes(Symbol &symbol, QFile &m1) {
    const int tf = symbol.mTF;
    const bool fx = symbol.isFx();
    const qint64 length = m1.size();
    // Reads at most tf × 600 minutes, the odd remainder first, so every later block is a whole 600
    // records. For tf 5 and a 2000-record file, left is 56000 bytes: a first block of 200 records,
    // then three of 600.
    qint64 left = std::min(length, tf * CHUNK);
    qint64 block = left % CHUNK == 0 ? CHUNK : left % CHUNK;
    std::vector<Bar> last;
    bool readable = m1.seek(length - left);
    while (readable && left > 0) {
        last = readBars(m1, block);
        // An empty read ends the loop and fails the whole load; for the one-minute timeframe
        // mTnBars is not built, as the shown series is mT1Bars.
        readable = !last.empty();
        if (tf != 1) {
            foldInto(last, tf, symbol.mTnBars, fx);
        }
        left -= block;
        block = CHUNK;
    }
    m1.close();
    // The one-minute file is set aside and the partly folded mTnBars dropped, so no half-built
    // series stays.
    if (!readable) {
        spdlog::error("loadData failed");
        spdlog::info("delete file");
        setHistoryAside(symbol.mName, {});
        symbol.mTnBars.clear();
        return std::nullopt;
    }
    if (symbol.mT1Bars.empty()) {
        // last is the final block, so mT1Bars takes at most its last 600 bars.
        const auto keep = static_cast<std::ptrdiff_t>(std::min(last.size(), SHOWN_BARS));
        symbol.mT1Bars.assign(last.end() - keep, last.end());
    }
    const BarSeries &shown = tf == 1 ? symbol.mT1Bars : symbol.mTnBars;
    // A corrupt shown series sets both files aside instead of being shown.
    if (isDataCorrupted(shown)) {
        spdlog::error("loadData {}: the series is corrupted; repairing", symbol.mName);
        repairCorrupted(symbol);
        return std::nullopt;
    }
    return shown;
}

// Reads the series from the files in place; the bars whose adjustment is to be checked, or no
// value when the load failed.
std::optional<std::vector<Bar>> readHistory(Symbol &symbol, const HistoryPaths &paths) {
    if (!QFile::exists(paths.mM1)) {
        spdlog::error("Download history failed");
        return std::nullopt;
    }
    if (!isKnownTimeframe(symbol.mTF)) {
        spdlog::error("loadData {}: unknown timeframe {}", symbol.mName, symbol.mTF);
        return std::nullopt;
    }
    QFile m1(paths.mM1);
    if (!openMinuteFile(m1)) {
        return std::nullopt;
    }
    // The timeframe chooses the source: 15 minutes and more read the .m15 file, shorter ones fold
    // one-minute records.
    return symbol.mTF >= M15 ? readFromM15(symbol, m1, paths) : readMinutes(symbol, m1);
}

void finishLoad(Symbol &symbol) {
    symbol.updateIndicators();
    // Analytics are added only while the symbol holds no buy or sell days and the service is
    // installed.
    if (symbol.mBuyListDays.empty() && symbol.mSellListDays.empty() && symbolServices().addAna) {
        symbolServices().addAna(symbol);
    }
}

int shownTF(const Symbol &symbol) {
    // With a window attached, paging follows the window's timeframe rather than the symbol's.
    return symbol.mWindow != nullptr ? symbol.mWindow->windowTF() : symbol.mTF;
}

QString tfCode(int minutes) {
    const auto it = std::find(TF_MINUTES.begin(), TF_MINUTES.end(), minutes);
    if (it == TF_MINUTES.end()) {
        // An unknown timeframe is written as its number of minutes, which only the log shows.
        return QString::number(minutes);
    }
    return QString::fromLatin1(TF_CODES[static_cast<size_t>(it - TF_MINUTES.begin())]);
}

// The bar the view starts at, with mDrawBarIdx brought inside the list.
Bar anchorBar(Symbol &symbol, const std::vector<Bar> &list) {
    const auto size = static_cast<int64_t>(list.size());
    // The list must not be empty. An index outside it moves ten bars before the end, or to 0 for
    // ten bars or fewer: 500 bars give index 490.
    if (symbol.mDrawBarIdx >= size || symbol.mDrawBarIdx < 0) {
        symbol.mDrawBarIdx = size > 10 ? size - 10 : 0;
    }
    return list[static_cast<size_t>(symbol.mDrawBarIdx)];
}

// Whether the paged file holds anything older than the shown list and can be paged.
bool canPage(QFile &file, const Bar &firstShown) {
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("loadMoreData failed");
        return false;
    }
    const QByteArray head = file.read(BAR_RECORD_SIZE);
    if (head.size() != BAR_RECORD_SIZE) {
        spdlog::error("loadMoreData failed");
        return false;
    }
    const std::vector<Bar> first = byteToBars(head);
    if (first.empty()) {
        spdlog::error("Read file error 201");
        return false;
    }
    // Nothing to page when the file's first bar is not older than the first shown bar.
    if (first.front().mDateTime >= firstShown.mDateTime) {
        spdlog::info("no more data to load");
        return false;
    }
    if (file.size() % BAR_RECORD_SIZE != 0) {
        spdlog::error("data file size error {}", file.size());
        return false;
    }
    return true;
}

void seekOrThrow(QFile &file, qint64 position) {
    if (!file.seek(position)) {
        throw std::runtime_error("setPosition failed");
    }
}

// Bytes to read from the file's end: the target bar count, or further back until the signal to show.
qint64 pageBytes(const Symbol &symbol, QFile &file, size_t target, int tf) {
    // Bytes per bar: 28 × tf one-minute records, or 28 × tf / 15 in the .m15 file. For 60 minutes
    // and 1200 target bars: 1200 × 112 = 134400 bytes.
    const qint64 perBar = tf >= M15 ? BAR_RECORD_SIZE * tf / M15 : BAR_RECORD_SIZE * tf;
    const qint64 wanted = static_cast<qint64>(target) * perBar;
    if (!symbol.mSigToShow) {
        return wanted;
    }
    const int64_t signalMinute = dt::minuteStart(symbol.mSigToShow->datetime);
    const qint64 length = file.size();
    const qint64 step = tf >= M15 ? tf * CHUNK / M15 : tf * CHUNK;
    // Grows the read by 600 bars at a time until its first record is at or before the signal's
    // minute; if even the whole file starts later, the plain target is read.
    for (qint64 size = std::min(length, wanted);; size = std::min(length, size + step)) {
        seekOrThrow(file, length - size);
        const std::vector<Bar> record = byteToBars(file.read(BAR_RECORD_SIZE));
        if (!record.empty() && dt::minuteStart(record.front().mDateTime) <= signalMinute) {
            return size;
        }
        if (size >= length) {
            return wanted;
        }
    }
}

std::vector<Bar> readPage(QFile &file, qint64 bytes, int tf, bool isFx) {
    const qint64 count = std::min(file.size(), bytes);
    seekOrThrow(file, file.size() - count);
    spdlog::info(tf < M15 ? "loading more historical data..." : "loading more historical data from m15...");
    std::vector<Bar> bars = readBars(file, count);
    // The 1- and 15-minute lists are the file's records themselves; other timeframes fold them.
    if (tf == 1 || tf == M15) {
        return bars;
    }
    std::vector<Bar> folded;
    foldInto(bars, tf, folded, isFx);
    return folded;
}

// Minutes that only memory holds (a save failed, and is retried with the next minute) follow the
// paged ones, so the retry still finds them.
void keepUnsavedMinutes(std::vector<Bar> &paged, const std::vector<Bar> &shown) {
    // paged must not be empty. Only shown bars sorting after the last paged bar are added, so none
    // is duplicated.
    paged.insert(paged.end(), std::upper_bound(shown.begin(), shown.end(), paged.back()), shown.end());
}

void reanchor(Symbol &symbol, const std::vector<Bar> &list, const Bar &anchor) {
    // An anchor at new index k gives mDrawBarIdx k − 1 (the first later bar's index minus 2, at
    // least 0); with no later bar the index is left as it is.
    const auto later = std::upper_bound(list.begin(), list.end(), anchor);
    if (later != list.end()) {
        symbol.mDrawBarIdx = std::max<int64_t>(0, (later - list.begin()) - 2);
    }
}

bool pageOlderHistory(Symbol &symbol) {
    const std::optional<HistoryPaths> paths = historyPaths(symbol.mName);
    if (!paths || !QFile::exists(paths->mM1)) {
        spdlog::error("Download history failed");
        return false;
    }
    // Saved first, so a successful save puts the minutes held in memory into the file read below.
    symbol.save2File();
    symbol.mLoadedMore = true;
    const int tf = shownTF(symbol);
    BarSeries &list = tf == 1 ? symbol.mT1Bars : symbol.mTnBars;
    if (list.empty()) {
        spdlog::error("mDrawBarIdx {} bars length {} TF {} sym F{}", symbol.mDrawBarIdx, list.size(), tfCode(tf),
                      symbol.mTF);
        return false;
    }
    const Bar anchor = anchorBar(symbol, list);
    // 600 bars more than are shown now.
    const size_t target = list.size() + SHOWN_BARS;
    if (tf >= M15) {
        // The .m15 file is brought up to the one-minute file before it is paged.
        catchUpQuarters(symbol, *paths);
    }
    QFile file(tf < M15 ? paths->mM1 : paths->mM15);
    if (!canPage(file, list.front())) {
        return false;
    }
    std::vector<Bar> paged = readPage(file, pageBytes(symbol, file, target, tf), tf, symbol.isFx());
    if (paged.empty()) {
        spdlog::error("loadMoreData failed");
        return false;
    }
    if (tf == 1) {
        keepUnsavedMinutes(paged, list);
    }
    // The whole list is replaced, so the indicators are rebuilt from scratch before the view is
    // re-anchored.
    list = std::move(paged);
    symbol.resetIndicators();
    symbol.updateIndicators();
    reanchor(symbol, list, anchor);
    spdlog::info("loaded {}", target);
    return true;
}

bool corruptionFrom(const std::vector<Bar> &bars, size_t i, double jump) {
    for (size_t j = i + 1; j + 1 < bars.size(); ++j) {
        // A later step of the inverse size, within 10%, undoes the jump: closes 100, 300, 300, 100
        // give jump 1/3 at the first step and 3 at the last, whose product is 1.
        if (bars[j + 1].mClose > 0 && std::abs(jump * bars[j].mClose / bars[j + 1].mClose - 1) < 0.1) {
            return true;
        }
    }
    return false;
}

void readSymInfo(Symbol &symbol) {
    const std::optional<QString> path = appFilePath(SYMINFO_FILE);
    if (!path) {
        return;
    }
    QFile file(*path);
    if (!file.exists()) {
        spdlog::info("{} not found", *path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("getSymInfo: cannot open {}: {}", *path, file.errorString());
        return;
    }
    if (const auto info = findSymInfo(file, symbol.mName)) {
        // The four fields come from the symbol's entry in the info file; without an entry they
        // stay unchanged.
        symbol.mInfo1 = (*info)[0];
        symbol.mInfo2 = (*info)[1];
        symbol.mInfo3 = (*info)[2];
        symbol.mInfo4 = (*info)[3];
    }
}

} // namespace

QCoro::Task<bool> loadData(Symbol &symbol) {
    // Already loaded: mTnBars holds bars, or the one-minute timeframe has mT1Bars.
    if (!symbol.mTnBars.empty() || (symbol.mTF == 1 && !symbol.mT1Bars.empty())) {
        co_return true;
    }
    // While a load runs, a second call waits 200 ms and reports failure instead of reading the
    // files twice.
    if (symbol.mLoadingData) {
        co_await QCoro::sleepFor(BUSY_WAIT);
        co_return false;
    }
    symbol.mLoadingData = true;
    // The symbol can be destroyed during an await; after the token expires, the symbol is not
    // touched.
    const std::weak_ptr<int> alive = symbol.aliveToken();
    const QString name = symbol.mName;
    try {
        const std::optional<HistoryPaths> paths = historyPaths(name);
        if (!paths) {
            co_return false;
        }
        const DownloadPlan plan = planDownloads(*paths);
        if (plan.mM1 || plan.mM15) {
            co_await fetchHistory(symbol.normalizedName(), statusWindow(symbol), plan);
            if (alive.expired()) {
                co_return false;
            }
            if (!plan.mM1) {
                symbol.mM15Pending = true;
            }
        }
        // A damaged file that had to be put back fails the load instead of being read again.
        if (!settleRepairs(name)) {
            co_return false;
        }
        std::optional<std::vector<Bar>> loaded = readHistory(symbol, *paths);
        if (!loaded) {
            co_return false;
        }
        // The adjustment check gets what readHistory returned: the .m15 tail for long timeframes,
        // the shown series otherwise.
        co_await symbol.checkAdjustment(LOAD_ADJUST_THRESHOLD, std::move(*loaded));
        if (alive.expired()) {
            co_return false;
        }
        finishLoad(symbol);
        co_return true;
    } catch (const std::exception &error) {
        // Failed, not done: the caller must see it. The files go aside for the next load to replace.
        spdlog::error("loadData error {}: the history files are set aside", error.what());
        setHistoryAside(name, {});
        setHistoryAside(name, M15_SUFFIX);
        if (!alive.expired()) {
            symbol.resetAllData();
        }
        co_return false;
    }
}

QCoro::Task<bool> loadMoreData(Symbol &symbol) {
    try {
        // Any exception from paging, such as a failed seek, becomes a plain false.
        co_return pageOlderHistory(symbol);
    } catch (const std::exception &error) {
        spdlog::error("loadMoreData error {}", error.what());
        co_return false;
    }
}

void getSymInfo(Symbol &symbol) {
    // Skipped when isFx holds, and when mInfo1 is already filled.
    if (symbol.isFx() || !symbol.mInfo1.isEmpty()) {
        return;
    }
    try {
        readSymInfo(symbol);
    } catch (const std::exception &error) {
        spdlog::error("getSymInfo {}: {}", symbol.mName, error.what());
    }
}

bool isDataCorrupted(const std::vector<Bar> &bars) {
    // Pairs whose later close is not positive are skipped, so there is no division by zero.
    for (size_t i = 0; i + 1 < bars.size(); ++i) {
        if (bars[i + 1].mClose <= 0) {
            continue;
        }
        const double jump = bars[i].mClose / bars[i + 1].mClose;
        // A step that more than doubles or halves counts only when corruptionFrom finds a later
        // step undoing it; a lone lasting jump is not flagged.
        if ((jump > 2 || jump < 0.5) && corruptionFrom(bars, i, jump)) {
            return true;
        }
    }
    return false;
}

void installSymbolLoader() {
    symbolServices().loadData = loadData;
    symbolServices().getSymInfo = getSymInfo;
}
