/*
 * Parses one line of fields separated by '|', in either of two forms. A line of five fields builds
 * its trade key from its first three; a line of three fields has its first field turned into a key
 * by getTradeKey. In both forms the next-to-last field is the datetime and the last field is the
 * result.
 */
#include "signalline.h"

#include "core/logging.h"
#include "gensignals.h"

#include <QStringList>

namespace {

constexpr int FULL_FORM = 5;
constexpr int CODE_FORM = 3;
constexpr int64_t TIME_DIGITS = 1000000;
constexpr int64_t FIRST_DATE = 10000101;
constexpr int64_t LAST_DATE = 99991231;
constexpr int64_t LAST_TIME = 235959;

QString withoutWorldPrefix(const QString &name) {
    // For example, "1ABC" and "ABC" both give "ABC", so the two spellings share one key.
    return name.startsWith(u'1') ? name.mid(1) : name;
}

QString tradeKeyOf(const QStringList &fields) {
    if (fields.size() == FULL_FORM) {
        return withoutWorldPrefix(fields[0]) + u'|' + fields[1] + u'|' + fields[2];
    }
    // Reached only with three fields, since readSignalLine lets no other count through.
    return getTradeKey(fields[0]);
}

// yyyymmdd-hhmmss as yyyymmddhhmmss; no value for any other form.
std::optional<int64_t> signalDateTime(const QString &text) {
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool dateOk = false;
    bool timeOk = false;
    const int64_t date = parts[0].toLongLong(&dateOk);
    const int64_t time = parts[1].toLongLong(&timeOk);
    // Out of these ranges the packed value would overflow or name no time of day.
    if (!dateOk || !timeOk || date < FIRST_DATE || date > LAST_DATE || time < 0 || time > LAST_TIME) {
        return std::nullopt;
    }
    // For example, "20240108-93000" gives 20240108 × 1000000 + 93000 = 20240108093000; LAST_DATE
    // keeps this product within int64.
    return date * TIME_DIGITS + time;
}

} // namespace

std::optional<SignalLine> readSignalLine(const QString &line) {
    const QStringList fields = line.split(u'|');
    if (fields.size() != FULL_FORM && fields.size() != CODE_FORM) {
        spdlog::error("invalid sig {}", printable(line));
        return std::nullopt;
    }
    SignalLine read;
    read.mKey = tradeKeyOf(fields);
    if (read.mKey.isEmpty()) {
        spdlog::error("empty trade key");
        return std::nullopt;
    }
    // Index size − 2 is the fourth field of a full line and the second field of a coded one.
    const std::optional<int64_t> when = signalDateTime(fields[fields.size() - 2]);
    if (!when) {
        return std::nullopt;
    }
    read.mWhen = *when;
    read.mResult = fields.last();
    return read;
}
