#include "gensignals.h"

#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "net/protectedfile.h"
#include "platform/formfactor.h"

#include <QStringList>

#include <array>
#include <exception>
#include <utility>

namespace {

constexpr int FULL_FORM = 5;
constexpr int CODE_FORM = 3;
constexpr int64_t TIME_DIGITS = 1000000;
constexpr int64_t FIRST_DATE = 10000101;
constexpr int64_t LAST_DATE = 99991231;
constexpr int64_t LAST_TIME = 235959;

constexpr std::array<std::pair<const char *, const char *>, 17> BUILTIN_TRADE_KEYS{{
    {"0", "US30|D1|BUY"},
    {"1", "US30|m30|BUY"},
    {"2", "SPX500|D1|BUY"},
    {"3", "SPX500|m30|BUY"},
    {"4", "NAS100|D1|BUY"},
    {"5", "NAS100|m30|BUY"},
    {"6", "GER30|D1|BUY"},
    {"7", "GER30|m30|BUY"},
    {"8", "VN30F1M|D1|BUY"},
    {"9", "VN30F1M|m30|BUY"},
    {"10", "US30|m15|BUY"},
    {"11", "SPX500|m15|BUY"},
    {"12", "NAS100|m15|BUY"},
    {"13", "GER30|m15|BUY"},
    {"14", "VN30F1M|m15|BUY"},
    {"15", "BIOTECH|m15|BUY"},
    {"16", "BIOTECH|m30|BUY"},
}};

QString withoutWorldPrefix(const QString &name) {
    return name.startsWith(u'1') ? name.mid(1) : name;
}

QString tradeKeyOf(const QStringList &fields) {
    if (fields.size() == FULL_FORM) {
        return withoutWorldPrefix(fields[0]) + u'|' + fields[1] + u'|' + fields[2];
    }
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
    return date * TIME_DIGITS + time;
}

// Whether a stored line is the open line of the trade of that key and datetime. Its form (five
// fields, a code, a world prefix) may differ from the line that brings the result.
bool isOpenLineOf(const QString &stored, const QString &key, int64_t when) {
    const QStringList fields = stored.split(u'|');
    if ((fields.size() != FULL_FORM && fields.size() != CODE_FORM) || fields.last() != QLatin1String("N")) {
        return false;
    }
    return signalDateTime(fields[fields.size() - 2]) == when && tradeKeyOf(fields) == key;
}

// Puts the line with the result in the place of the trade's open line, so the stored file keeps
// the result.
void replaceOpenLine(const QString &key, int64_t when, const QString &line) {
    for (qsizetype at = appData.mGenSigs.size() - 1; at >= 0; --at) {
        if (isOpenLineOf(appData.mGenSigs[at], key, when)) {
            appData.mGenSigs[at] = line;
            return;
        }
    }
}

enum class Walk { Append, Done };

// Walks the key's trades from the newest: a result for a known trade, a stale line, or a new one.
std::pair<Walk, int64_t> matchTrades(std::vector<Trade> &trades, const QString &key, int64_t when,
                                     const QString &result, const QString &line) {
    const bool open = result == QLatin1String("N");
    for (auto trade = trades.rbegin(); trade != trades.rend(); ++trade) {
        if (trade->datetime == when) {
            if (!open && trade->result != result) {
                trade->result = result;
                replaceOpenLine(key, when, line);
                spdlog::info("update signal P/L: {}", printable(line));
                return {Walk::Done, SIGNAL_UPDATED};
            }
            return {Walk::Done, 0};
        }
        if (trade->datetime < when) {
            return {Walk::Append, 0};
        }
        if (trade->result || open) {
            return {Walk::Done, 0};
        }
    }
    return {Walk::Append, 0};
}

int64_t addSignalLine(const QString &line) {
    const QStringList fields = line.split(u'|');
    if (fields.size() != FULL_FORM && fields.size() != CODE_FORM) {
        spdlog::error("invalid sig {}", printable(line));
        return 0;
    }
    const QString key = tradeKeyOf(fields);
    if (key.isEmpty()) {
        spdlog::error("empty trade key");
        return 0;
    }
    const std::optional<int64_t> when = signalDateTime(fields[fields.size() - 2]);
    if (!when) {
        return 0;
    }
    std::vector<Trade> &trades = appData.mTrade[key];
    const auto [walk, verdict] = matchTrades(trades, key, *when, fields.last(), line);
    if (walk == Walk::Done || appData.mGenSigs.contains(line)) {
        return verdict;
    }
    appData.mGenSigs << line;
    const QString &result = fields.last();
    trades.push_back(Trade{*when, result == QLatin1String("N") ? std::nullopt : std::optional<QString>(result)});
    return 1;
}

} // namespace

QString getTradeKey(const QString &code) {
    const auto known = appData.mTradeKey.find(code);
    if (known != appData.mTradeKey.end()) {
        return known->second;
    }
    for (const auto &[builtinCode, key] : BUILTIN_TRADE_KEYS) {
        if (code == QLatin1String(builtinCode)) {
            return QString::fromLatin1(key);
        }
    }
    spdlog::error("something is wrong, decoded trade key {} appData.mTradeKey.length {}", printable(code),
                  appData.mTradeKey.size());
    return {};
}

int64_t addGenSignal(const QString &line) {
    try {
        return addSignalLine(line);
    } catch (const std::exception &error) {
        spdlog::error("addGenSignal: {}", error.what());
        return 0;
    }
}

QString sigToMsg(const QString &line) {
    try {
        const QStringList fields = line.split(u'|');
        if (fields.size() < 2) {
            return {};
        }
        QString title = fields.size() == CODE_FORM ? fields[0] : QStringList(fields.mid(0, 3)).join(u' ');
        QString symbol = fields[0];
        QString date = fields[fields.size() - 2];
        bool isCode = false;
        fields[0].toInt(&isCode);
        if (fields.size() == CODE_FORM && isCode) {
            title = getTradeKey(fields[0]);
            symbol = title.section(u'|', 0, 0);
        }
        if (symbol.startsWith(u'1')) {
            symbol = symbol.mid(1);
            spdlog::info("signal of world symbol {}", printable(symbol));
        }
        if (isMobile() && !(isFx(symbol) ? appData.mSignalsNotiOption : appData.mVNSignalsNotiOption)) {
            return {};
        }
        if (title.startsWith(u'1')) {
            title = title.mid(1);
        }
        if (title.contains(QLatin1String("D1"))) {
            date = date.section(u'-', 0, 0);
        }
        const QString message = title + u' ' + date;
        spdlog::info("signal message {}", printable(message));
        return message;
    } catch (const std::exception &error) {
        spdlog::error("sigToMsg: {}", error.what());
        return {};
    }
}

void storeGenSigs() {
    writeSecurely(appData.mGenSigs, GEN_SIGS_FILE);
}
