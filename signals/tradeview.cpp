/*
 * Feeds the trades list from appData.mTrade, whose keys hold a symbol, a timeframe and a direction
 * separated by '|'. A key goes on the world tab when its symbol is among the world symbol names.
 * The recent section keeps the trades whose yyyyMMddHHmmss datetime is at or after a cut-off,
 * newest first. Tapping a trade runs showTradeOnChart, then showMarkOnChart, then
 * switchFrontWindow, which retargets the front chart window. The symbol's mSigToShow is then set,
 * older bars are paged in by loadBackTo, and the mark is flagged ready. After every await the
 * window's QPointer and the symbol's alive token are checked again, because either may be gone by
 * then.
 */
#include "tradeview.h"

#include "chart/chartwindow.h"
#include "chart/symbolpick.h"
#include "core/appdata.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/timeframe.h"
#include "core/windowregistry.h"
#include "net/symbolloader.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

constexpr int RECENT_DAYS = 8;
constexpr int64_t TIME_DIGITS = 1000000;
// The signal kinds that sigInfoText names; showTradeOnChart picks one of the two from the trade's
// direction.
constexpr int BUY_KIND = 2;
constexpr int WARNING_KIND = 128;

// This is the series the window draws: mT1Bars when mTF is 1, otherwise mTnBars. loadBackTo reads
// its first bar to see how far back it reaches.
const std::vector<Bar> &shownBars(const Symbol &symbol) {
    return symbol.mTF == 1 ? symbol.mT1Bars : symbol.mTnBars;
}

// Seconds are dropped and no time zone is applied, so toString prints the stored fields unchanged;
// tradeDateText then appends the tab's zone label.
QDateTime tradeTime(int64_t datetime) {
    const QDate day(static_cast<int>(dt::year(datetime)), static_cast<int>(dt::month(datetime)),
                    static_cast<int>(dt::day(datetime)));
    return QDateTime(day, QTime(static_cast<int>(dt::hour(datetime)), static_cast<int>(dt::minute(datetime))));
}

// Pages older history in until the series reaches back to the signal, or nothing more comes.
QCoro::Task<> loadBackTo(QPointer<ChartWindow> window, Symbol &symbol, int64_t signalMinute) {
    // The token is taken before the first await. After each page it shows whether the symbol still
    // exists, which the reference alone cannot tell. The loop also ends on an empty series, which
    // has no first bar to compare.
    const std::weak_ptr<int> alive = symbol.aliveToken();
    while (window && !alive.expired() && !shownBars(symbol).empty() &&
           dt::minuteStart(shownBars(symbol).front().mDateTime) > signalMinute) {
        // A false return means no page came, so the loop stops instead of asking again forever.
        if (!co_await loadMoreData(symbol)) {
            break;
        }
    }
}

} // namespace

QString TradeInfo::text() const {
    return symbol + u' ' + timeframe + u' ' + QString::number(trade.datetime);
}

TradeInfo tradeInfoOf(const QString &key, const Trade &trade) {
    const QStringList parts = key.split(u'|');
    // A key such as "AAA|D1" has only two parts and gives an empty symbol, so switchFrontWindow
    // logs an error and returns null.
    if (parts.size() != 3) {
        return TradeInfo{{}, {}, {}, trade};
    }
    return TradeInfo{parts[0], parts[1], parts[2], trade};
}

bool isWorldKey(const QString &key) {
    // section returns the whole key when it holds no '|', so a bare symbol is looked up as it
    // stands.
    return appData.mFxSymsName.contains(key.section(u'|', 0, 0));
}

// The trade table is kept by key, so every key comes in name order.
QStringList tabTradeKeys(bool world) {
    QStringList keys;
    for (const auto &[key, trades] : appData.mTrade) {
        if (isWorldKey(key) == world && !trades.empty()) {
            keys << key;
        }
    }
    return keys;
}

int64_t recentCutoff(const QDateTime &nowUtc) {
    // The seconds of now are kept while the hours and minutes become zero. For example, now at
    // 14:37:25 gives 00:00:25 on the day eight days back.
    const QDateTime start =
        QDateTime(nowUtc.date().addDays(-RECENT_DAYS), QTime(0, 0, nowUtc.time().second()), Qt::UTC);
    return start.toString(QStringLiteral("yyyyMMddHHmmss")).toLongLong();
}

std::vector<TradeInfo> recentTrades(bool world, int64_t cutoff) {
    std::vector<TradeInfo> recent;
    for (const QString &key : tabTradeKeys(world)) {
        const std::vector<Trade> &trades = appData.mTrade.at(key);
        // The walk starts at the newest end and stops at the first trade older than the cut-off.
        // This needs each key's trades in ascending datetime order.
        for (auto trade = trades.rbegin(); trade != trades.rend() && trade->datetime >= cutoff; ++trade) {
            recent.push_back(tradeInfoOf(key, *trade));
        }
    }
    // The sort is stable, so trades with equal datetimes stay in key name order and, within one
    // key, in the reverse order of the walk.
    std::stable_sort(recent.begin(), recent.end(),
                     [](const TradeInfo &a, const TradeInfo &b) { return a.trade.datetime > b.trade.datetime; });
    return recent;
}

QString tradeDateText(const TradeInfo &info, bool world) {
    const QString pattern =
        info.timeframe == QLatin1String("D1") ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd – HH:mm");
    return tradeTime(info.trade.datetime).toString(pattern) + (world ? QStringLiteral(" UTC") : QStringLiteral(" VN"));
}

QString tradeResultText(const Trade &trade) {
    return trade.result ? QStringLiteral("P/L ") + *trade.result : QString();
}

QString sigInfoText(const SigInfo &signal) {
    const char *kind = signal.kind == BUY_KIND ? " BUY" : signal.kind == WARNING_KIND ? " WARNING" : " alert";
    return QString::number(signal.datetime) + QLatin1String(kind);
}

QCoro::Task<ChartWindow *> switchFrontWindow(QString name, QString timeframe) {
    // A QPointer becomes null if the window closes while a later step is suspended.
    const QPointer<ChartWindow> window = frontChartWindow();
    const std::optional<int> minutes = getTF(timeframe);
    if (!window || !minutes || name.isEmpty()) {
        spdlog::error("no chart window to show {} {}", printable(name), printable(timeframe));
        co_return nullptr;
    }
    Symbol &symbol = *window->symbol();
    // The new code is stored in both branches. With the same symbol, only the timeframe is
    // changed, by minutes; with another name, setSymbol is called.
    window->setting.tf = timeframe;
    if (symbol.mName == name) {
        co_await symbol.setTF(*minutes);
    } else {
        co_await window->setSymbol(name);
    }
    // The window may have closed during either await.
    if (window) {
        window->refresh();
    }
    // The window may be null here if it closed during the switch.
    co_return window.data();
}

QCoro::Task<bool> showMarkOnChart(QString name, QString timeframe, int64_t dateTime, int kind) {
    try {
        const QPointer<ChartWindow> window = co_await switchFrontWindow(name, timeframe);
        if (!window) {
            co_return false;
        }
        Symbol &symbol = *window->symbol();
        const std::weak_ptr<int> alive = symbol.aliveToken();
        // The mark is stored with ready false, so it is not shown until the history reaches back
        // to its bar.
        symbol.mSigToShow = SigInfo{dateTime, kind, timeframe, false};
        co_await loadBackTo(window, symbol, dt::minuteStart(dateTime));
        // Any of these can change while history loads: the window closing, the symbol going away,
        // or the mark being cleared.
        if (!window || alive.expired() || !symbol.mSigToShow) {
            co_return false;
        }
        symbol.mSigToShow->ready = true;
        spdlog::info("sig to show: {}", sigInfoText(*symbol.mSigToShow));
        window->refresh();
        co_return true;
    } catch (const std::exception &error) {
        spdlog::error("showMarkOnChart: {}", error.what());
        co_return false;
    }
}

QCoro::Task<bool> showTradeOnChart(TradeInfo info) {
    // Every direction other than "BUY" is shown as a warning mark.
    const int kind = info.direction == QLatin1String("BUY") ? BUY_KIND : WARNING_KIND;
    co_return co_await showMarkOnChart(info.symbol, info.timeframe, info.trade.datetime, kind);
}
