/*
 * Keeps the local adjustment records current, at most one fetch per Vietnam trading day.
 * updateAdjInfo first loads the records file into appData once per run, deleting it when its
 * records are outdated or refused. Then, given a token and unless the day is already done, it
 * posts the newest known date to "/getadj". Only reply lines absent from the file are loaded and
 * appended. The day credited in mAdjUpdatedYmd decides whether later calls fetch again.
 */
#include "adjinfoupdate.h"

#include "core/adjustments.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbolfile.h"
#include "net/adjreply.h"
#include "net/httprequest.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>

#include <optional>

namespace {

// Once the file has grown past 500 lines it is rewritten with only its newest 250; the records
// already loaded stay in memory.
constexpr qsizetype MAX_FILE_LINES = 500;
constexpr qsizetype KEPT_FILE_LINES = 250;
constexpr qsizetype STALE_MARK_FROM = 6; // where the mark of an outdated file is looked for
constexpr qint64 VIETNAM_UTC_OFFSET_SECONDS = 7 * 3600;
constexpr int EARLY_HHMM = 850; // before it, the previous day's fetch still counts as today's
// A fetch up to 08:59 is credited to the previous day, yet alreadyUpdated accepts that credit only
// before 08:50, so calls from 08:50 to 08:59 fetch again.
constexpr int LAST_PREVIOUS_DAY_HHMM = 859;

struct TradingDay {
    int mYmd = 0;  // yyyymmdd in Vietnam; Saturday and Sunday give the Friday before
    int mHhmm = 0; // Vietnam time of day
};

// The fixed +7 hour shift applies to any zone of nowUtc; for example Sunday 01:30 UTC becomes
// 08:30 in Vietnam, hhmm 830, with the date moved back two days to the Friday.
TradingDay vietnamTradingDay(const QDateTime &nowUtc) {
    const QDateTime vietnam = nowUtc.toUTC().addSecs(VIETNAM_UTC_OFFSET_SECONDS);
    QDate day = vietnam.date();
    if (day.dayOfWeek() == Qt::Saturday) {
        day = day.addDays(-1);
    } else if (day.dayOfWeek() == Qt::Sunday) {
        day = day.addDays(-2);
    }
    return {day.year() * 10000 + day.month() * 100 + day.day(), vietnam.time().hour() * 100 + vietnam.time().minute()};
}

// The file's record lines; no value (logged) when it exists but cannot be read.
std::optional<QStringList> readLines(const QString &path) {
    QFile file(path);
    // A missing file counts as no records rather than as a failure, so the first download starts
    // from an empty list.
    if (!file.exists()) {
        return QStringList();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("updateAdjInfo: cannot read {}: {}", path, file.errorString());
        return std::nullopt;
    }
    // SkipEmptyParts drops blank lines, including the one after a final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeLines(const QString &path, const QStringList &lines) {
    // The lines are joined without a final newline; QSaveFile replaces the file only on commit, so
    // a failed write leaves the old file in place.
    const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("updateAdjInfo: cannot write {}: {}", path, file.errorString());
        return false;
    }
    return true;
}

// Files written by an old release carry the year 2021 inside their records.
bool isOutdatedFile(const QStringList &lines) {
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        // The search starts at index 6, so a "2021" only in the first six characters of a line
        // does not count.
        return line.size() >= STALE_MARK_FROM && line.indexOf(QLatin1String("2021"), STALE_MARK_FROM) >= 0;
    });
}

// The records kept from earlier runs, read once per run; an invalid file is deleted and rebuilt from
// the next download.
void loadStoredRecords(const QString &path) {
    // A nonzero mYmdAdj is taken to mean records are already loaded, so the file is read at most
    // once while it stays set.
    if (appData.mYmdAdj != 0 || !QFile::exists(path)) {
        return;
    }
    const std::optional<QStringList> lines = readLines(path);
    if (!lines) {
        return;
    }
    if (isOutdatedFile(*lines) || !loadAdjInfo(*lines)) {
        spdlog::error("invalid adj file");
        // Clearing the credited day makes the next check fetch again instead of trusting a day
        // recorded with the deleted file.
        appData.mAdjUpdatedYmd = 0;
        QFile::remove(path);
        return;
    }
    spdlog::info("loaded from file adj lines: {}", lines->size());
    if (lines->size() > MAX_FILE_LINES) {
        writeLines(path, lines->mid(lines->size() - KEPT_FILE_LINES));
    }
}

bool alreadyUpdated(const TradingDay &day) {
    // Before 08:50 a credit for the previous day still counts, so a fetch credited that way is not
    // repeated early in the morning.
    return day.mYmd == appData.mAdjUpdatedYmd || (day.mHhmm < EARLY_HHMM && day.mYmd - 1 == appData.mAdjUpdatedYmd);
}

bool takeReply(const HttpResult &reply, const TradingDay &day, const QString &path) {
    if (!reply.ok()) {
        spdlog::error("getadj: status {} {}", reply.status, reply.error);
        return false;
    }
    // The file is read again so the reply is compared with its current lines; a file that cannot
    // be read refuses the whole reply.
    const std::optional<QStringList> stored = readLines(path);
    const std::optional<QStringList> newLines = stored ? newAdjLines(reply.body, *stored) : std::nullopt;
    if (!newLines) {
        spdlog::error("getadj: unusable reply or file; nothing is changed");
        return false;
    }
    const QStringList &fresh = *newLines;
    spdlog::info("getadj from {} {}", appData.mYmdAdj, printable(fresh.join(QLatin1Char(' '))));
    const int before = appData.mAdjUpdatedYmd;
    // The day is credited before loading so that a reply with no new lines still marks the fetch
    // done.
    appData.mAdjUpdatedYmd = day.mHhmm <= LAST_PREVIOUS_DAY_HHMM ? day.mYmd - 1 : day.mYmd;
    if (fresh.isEmpty()) {
        return true;
    }
    // When the new lines are refused, the earlier credited day is restored so the next call
    // fetches again, and the file is left untouched.
    if (!loadAdjInfo(fresh)) {
        appData.mAdjUpdatedYmd = before;
        return false;
    }
    // The new lines go after the stored ones; if the write fails this returns false, though the
    // records are loaded and the day already credited.
    return writeLines(path, *stored + fresh);
}

} // namespace

QCoro::Task<bool> updateAdjInfo(QDateTime nowUtc) {
    try {
        const std::optional<QString> path = appFilePath(ADJUSTMENT_FILE);
        if (!path) {
            co_return false;
        }
        loadStoredRecords(*path);
        // Checked after loading, so stored records reach appData even without a token.
        if (appData.mToken.isEmpty()) {
            spdlog::error("why empty token?");
            co_return false;
        }
        const TradingDay day = vietnamTradingDay(nowUtc);
        if (alreadyUpdated(day)) {
            spdlog::info("adj already updated today");
            co_return true;
        }
        spdlog::info("adj updated ymd {}", appData.mAdjUpdatedYmd);
        // date_from is the newest date known from the loaded records, 0 when none were loaded.
        nlohmann::ordered_json body = {{"date_from", appData.mYmdAdj}};
        const HttpResult reply = co_await postRequest(QStringLiteral("/getadj"), std::move(body));
        co_return takeReply(reply, day, *path);
    } catch (const std::exception &error) {
        spdlog::error("updateAdjInfo: {}", error.what());
        co_return false;
    }
}
