#include "gensignals.h"

#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "delayedstore.h"
#include "net/protectedfile.h"
#include "platform/formfactor.h"
#include "signalline.h"
#include "signallineindex.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr int CODE_FORM = 3;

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

SignalLineIndex &lineIndex() {
    static SignalLineIndex index;
    return index;
}

DelayedStore &genSigsStore() {
    static DelayedStore store(QString(GEN_SIGS_FILE), storeGenSigs);
    return store;
}

// Puts the line with the result in the place of the trade's line, so the stored file keeps the
// newest result. A trade whose line is missing gets it back, so every trade keeps one line.
void replaceTradeLine(const SignalLine &read, const QString &line) {
    if (const auto at = lineIndex().find(read.mKey, read.mWhen)) {
        appData.mGenSigs[*at] = line;
        lineIndex().put(read.mKey, read.mWhen, *at, line);
        return;
    }
    appData.mGenSigs << line;
    lineIndex().put(read.mKey, read.mWhen, appData.mGenSigs.size() - 1, line);
}

// A line for a known trade: only a result that differs from the trade's changes it.
int64_t takeResult(Trade &trade, const SignalLine &read, const QString &line) {
    if (read.open() || trade.result == read.mResult) {
        return 0;
    }
    trade.result = read.mResult;
    replaceTradeLine(read, line);
    spdlog::info("update signal P/L: {}", printable(line));
    return SIGNAL_UPDATED;
}

// Drops the trades of the dropped places from their keys' lists (and keys left without trades).
void dropTrades(const std::vector<SignalLine> &dropped) {
    for (const SignalLine &read : dropped) {
        const auto trades = appData.mTrade.find(read.mKey);
        if (trades == appData.mTrade.end()) {
            continue;
        }
        std::erase_if(trades->second, [&read](const Trade &trade) { return trade.datetime == read.mWhen; });
        if (trades->second.empty()) {
            appData.mTrade.erase(trades);
        }
    }
}

// The list holds no more lines than its file may: past that the oldest trades (by datetime) go
// with their lines, down to KEPT_SIGNALS.
void trimOldest() {
    const qsizetype count = appData.mGenSigs.size();
    if (count <= MAX_STORED_SIGNALS) {
        return;
    }
    std::vector<std::optional<SignalLine>> read;
    std::vector<std::pair<int64_t, qsizetype>> ages;
    for (qsizetype at = 0; at < count; ++at) {
        read.push_back(readSignalLine(appData.mGenSigs[at]));
        ages.emplace_back(read.back() ? read.back()->mWhen : 0, at);
    }
    const auto cut = ages.begin() + (count - KEPT_SIGNALS);
    std::nth_element(ages.begin(), cut, ages.end());
    std::vector<bool> drop(static_cast<size_t>(count), false);
    std::vector<SignalLine> dropped;
    for (auto age = ages.begin(); age != cut; ++age) {
        const auto at = static_cast<size_t>(age->second);
        drop[at] = true;
        if (read[at]) {
            dropped.push_back(*read[at]);
        }
    }
    QStringList kept;
    lineIndex().clear();
    for (qsizetype at = 0; at < count; ++at) {
        const auto place = static_cast<size_t>(at);
        if (drop[place]) {
            continue;
        }
        kept << appData.mGenSigs[at];
        if (read[place]) {
            lineIndex().put(read[place]->mKey, read[place]->mWhen, kept.size() - 1, kept.last());
        }
    }
    appData.mGenSigs = kept;
    dropTrades(dropped);
    spdlog::info("signals: the {} oldest of {} lines dropped", count - KEPT_SIGNALS, count);
}

// Walking back from the newest trade of the key: a known trade takes the result, a line behind a
// newer trade is stale unless it brings a result past open ones, anything else is a new trade, put
// in date order.
int64_t takeLine(const QString &line) {
    const std::optional<SignalLine> read = readSignalLine(line);
    if (!read) {
        return 0;
    }
    std::vector<Trade> &trades = appData.mTrade[read->mKey];
    const auto later = std::lower_bound(trades.begin(), trades.end(), read->mWhen,
                                        [](const Trade &trade, int64_t when) { return trade.datetime < when; });
    if (later != trades.end() && later->datetime == read->mWhen) {
        return takeResult(*later, *read, line);
    }
    const bool closedLater =
        std::any_of(later, trades.end(), [](const Trade &trade) { return trade.result.has_value(); });
    if (later != trades.end() && (read->open() || closedLater)) {
        return 0;
    }
    trades.insert(later, Trade{read->mWhen, read->open() ? std::nullopt : std::optional<QString>(read->mResult)});
    appData.mGenSigs << line;
    lineIndex().put(read->mKey, read->mWhen, appData.mGenSigs.size() - 1, line);
    trimOldest();
    return 1;
}

int64_t guardedTake(const QString &line) {
    try {
        return takeLine(line);
    } catch (const std::exception &error) {
        spdlog::error("addGenSignal: {}", error.what());
        return 0;
    }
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
    const int64_t verdict = guardedTake(line);
    if (verdict != 0) {
        genSigsStore().markChanged();
    }
    return verdict;
}

void replayStoredSignal(const QString &line) {
    const qsizetype before = appData.mGenSigs.size();
    guardedTake(line);
    // A trim means the file held more than it may: the kept lines are stored in its place.
    if (appData.mGenSigs.size() < before) {
        genSigsStore().markChanged();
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
