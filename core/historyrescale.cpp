/*
 * rescaleHistory guards rescaleBoth, which checks that the one-minute file exists and the factor
 * is usable, resumes or completes any pending journal, then runs one for the requested ex-date.
 * runJournal hands the one-minute file and then the ".m15" file to rescaleFile, which fills that
 * file's close into the shared RescaleJournal before rewriting it, and deletes the journal file
 * once both succeed. The journal is one line of four semicolon-separated fields: ex-date, factor
 * and the two closes.
 */
#include "historyrescale.h"

#include "core/appfiles.h"
#include "core/barfile.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbolfile.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <exception>
#include <vector>

namespace {

constexpr qsizetype JOURNAL_FIELDS = 4;
// A journal needs only a few bytes; a larger file is refused rather than read.
constexpr qint64 MAX_JOURNAL_BYTES = 256;

// An unrecorded close is written as an empty field, which parseJournal reads back as no value.
QString closeText(const std::optional<double> &close) {
    return close ? doubleToString(*close) : QString();
}

std::optional<double> parsePositive(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? std::optional<double>(value) : std::nullopt;
}

std::optional<RescaleJournal> parseJournal(const QString &text) {
    // trimmed drops a trailing newline; "20210705;0.5;;" splits into four fields, the two closes
    // empty.
    const QStringList fields = text.trimmed().split(QLatin1Char(';'));
    if (fields.size() != JOURNAL_FIELDS) {
        return std::nullopt;
    }
    RescaleJournal journal;
    bool ok = false;
    journal.mYmd = fields[0].toInt(&ok);
    const std::optional<double> factor = parsePositive(fields[1]);
    if (!ok || !factor) {
        return std::nullopt;
    }
    journal.mFactor = *factor;
    for (const auto &[field, close] :
         {std::pair{fields[2], &journal.mM1Close}, std::pair{fields[3], &journal.mM15Close}}) {
        if (!field.isEmpty()) {
            *close = parsePositive(field);
            if (!*close) {
                return std::nullopt;
            }
        }
    }
    return journal;
}

// The whole file as bars; no value (logged) when it cannot be read in full or holds no valid bar,
// so that a failed read never turns into an empty file.
std::optional<std::vector<Bar>> readWhole(QFile &file) {
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("adjustAt: cannot open {}: {}", file.fileName(), file.errorString());
        return std::nullopt;
    }
    // An empty result counts as failure, so the file is never rewritten as empty.
    std::vector<Bar> bars = readBars(file);
    if (bars.empty()) {
        spdlog::error("adjustAt: {} could not be read whole; it is left as it is", file.fileName());
        return std::nullopt;
    }
    return bars;
}

bool writeWhole(const QString &path, const std::vector<Bar> &bars) {
    const QByteArray bytes = serialize(bars);
    // A failed write skips commit, and the QSaveFile then discards its temporary, leaving the
    // target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        spdlog::error("adjustAt: cannot write {}: {}", path, file.errorString());
        return false;
    }
    return true;
}

// Bars before the ex-date form a prefix of the file; its length.
size_t barsBefore(const std::vector<Bar> &bars, int ymd) {
    size_t end = bars.size();
    // With bars dated 20210702, 20210705, 20210706 and ymd 20210705 the scan stops at 1: only the
    // first bar precedes the ex-date.
    while (end > 0 && dt::date(bars[end - 1].mDateTime) >= ymd) {
        --end;
    }
    return end;
}

// One file's turn: journal its close before the ex-date, then rewrite it; a journaled close that
// no longer matches means this file was rewritten before a crash.
bool rescaleFile(const QString &name, const QString &suffix, RescaleJournal &journal,
                 std::optional<double> RescaleJournal::*journaledClose) {
    const std::optional<QString> path = symbolFilePath(name, suffix);
    if (!path) {
        return false;
    }
    QFile file(*path);
    if (!file.exists() || file.size() == 0) {
        return true; // nothing stored, nothing to scale
    }
    std::optional<std::vector<Bar>> bars = readWhole(file);
    if (!bars) {
        return false;
    }
    const size_t count = barsBefore(*bars, journal.mYmd);
    if (count == 0) {
        return true;
    }
    const double close = (*bars)[count - 1].mClose;
    // journaledClose selects mM1Close or mM15Close, so one function serves both files.
    if (journal.*journaledClose) {
        // An exact comparison: with a journaled close of 100 and factor 0.5, a rewritten file
        // shows 50 and is skipped.
        if (close != *(journal.*journaledClose)) {
            spdlog::info("adjustAt: {} was already adjusted for {}", *path, journal.mYmd);
            return true;
        }
    } else {
        // The close is journaled and committed before the rewrite; in the other order a crash
        // after the rewrite would leave no record that this file was scaled.
        journal.*journaledClose = close;
        if (!writeRescaleJournal(name, journal)) {
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        Bar &bar = (*bars)[i];
        bar.mOpen *= journal.mFactor;
        bar.mHigh *= journal.mFactor;
        bar.mLow *= journal.mFactor;
        bar.mClose *= journal.mFactor;
    }
    if (!writeWhole(*path, *bars)) {
        return false;
    }
    spdlog::debug("{}: {} bars adjusted by {}", *path, count, journal.mFactor);
    return true;
}

bool runJournal(const QString &name, RescaleJournal journal) {
    // The one-minute file goes first; a failure stops before the ".m15" file and keeps the journal
    // for the next call.
    if (!rescaleFile(name, {}, journal, &RescaleJournal::mM1Close) ||
        !rescaleFile(name, M15_SUFFIX, journal, &RescaleJournal::mM15Close)) {
        return false;
    }
    const std::optional<QString> path = symbolFilePath(name, JOURNAL_SUFFIX);
    // A journal that outlives its files is harmless: both closes differ, so a resume only deletes it.
    if (path && QFile::exists(*path) && !QFile::remove(*path)) {
        spdlog::error("adjustAt: cannot delete {}", *path);
    }
    return true;
}

bool rescaleBoth(const QString &name, int ymd, double factor) {
    const std::optional<QString> m1Path = symbolFilePath(name);
    if (!m1Path || !QFile::exists(*m1Path)) {
        spdlog::error("adjustAt: no history file of {}", printable(name));
        return false;
    }
    // A zero, negative or non-finite factor is refused before any journal is written.
    if (!std::isfinite(factor) || factor <= 0) {
        spdlog::error("adjustAt: refused factor {} for {}", factor, name);
        return false;
    }
    std::optional<RescaleJournal> pending;
    // A journal that cannot be read blocks any new scaling, so an unfinished one is never
    // overwritten.
    if (!readRescaleJournal(name, pending)) {
        return false;
    }
    // A journal for the same ex-date is resumed with its own factor; the factor passed now is not
    // used.
    if (pending && pending->mYmd == ymd) {
        spdlog::info("adjustAt: resuming the adjustment of {} for {} by {}", name, ymd, pending->mFactor);
        return runJournal(name, *pending);
    }
    if (pending) {
        spdlog::info("adjustAt: finishing the adjustment of {} for {} first", name, pending->mYmd);
        // A journal for another ex-date is completed first, so two scalings never share one
        // journal.
        if (!runJournal(name, *pending)) {
            return false;
        }
    }
    return runJournal(name, RescaleJournal{ymd, factor, std::nullopt, std::nullopt});
}

} // namespace

bool readRescaleJournal(const QString &name, std::optional<RescaleJournal> &journal) {
    journal.reset();
    const std::optional<QString> path = symbolFilePath(name, JOURNAL_SUFFIX);
    if (!path) {
        return false;
    }
    QFile file(*path);
    if (!file.exists()) {
        return true;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_JOURNAL_BYTES) {
        spdlog::error("adjustAt: cannot read the journal {}", *path);
        return false;
    }
    journal = parseJournal(QString::fromUtf8(file.readAll()));
    if (!journal) {
        spdlog::error("adjustAt: the journal {} is malformed; {} is not adjusted", *path, name);
        return false;
    }
    return true;
}

bool writeRescaleJournal(const QString &name, const RescaleJournal &journal) {
    const std::optional<QString> path = symbolFilePath(name, JOURNAL_SUFFIX);
    if (!path) {
        return false;
    }
    const QByteArray text = QStringList{QString::number(journal.mYmd), doubleToString(journal.mFactor),
                                        closeText(journal.mM1Close), closeText(journal.mM15Close)}
                                .join(QLatin1Char(';'))
                                .toUtf8();
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        spdlog::error("adjustAt: cannot write the journal {}: {}", *path, file.errorString());
        return false;
    }
    return true;
}

bool rescaleHistory(const QString &name, int ymd, double factor) {
    // Exceptions from file or parsing code are logged and become false, so callers see only the
    // boolean.
    try {
        return rescaleBoth(name, ymd, factor);
    } catch (const std::exception &error) {
        spdlog::error("adjustAt {}: {}", printable(name), error.what());
        return false;
    }
}
