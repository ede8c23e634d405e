#pragma once

// What the trades list shows, apart from its widgets: the trades of a tab, their order and text,
// and switching the front chart window to a trade.

#include "core/marketrecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// One trade as a row shows it: the parts of its trade key and the trade.
struct TradeInfo {
    QString symbol;
    QString timeframe;
    QString direction;
    Trade trade;

    // The symbol, the timeframe and the trade's datetime separated by blanks.
    [[nodiscard]] QString text() const;
};

// The trade key split into a TradeInfo; no symbol when the key has not three parts.
TradeInfo tradeInfoOf(const QString &key, const Trade &trade);

// Whether the key's symbol is a world symbol (the first tab) rather than a Vietnamese one.
bool isWorldKey(const QString &key);

// The trade keys of a tab in the order the list shows them.
QStringList tabTradeKeys(bool world);

// Midnight UTC eight days before now plus now's seconds, as yyyymmddhhmmss.
int64_t recentCutoff(const QDateTime &nowUtc);

// The tab's trades not older than the cut-off, newest first.
std::vector<TradeInfo> recentTrades(bool world, int64_t cutoff);

// "yyyy-MM-dd" on D1, "yyyy-MM-dd – HH:mm" otherwise, then " UTC" or " VN" by tab.
QString tradeDateText(const TradeInfo &info, bool world);

// "P/L " and the result, or nothing while the trade is open.
QString tradeResultText(const Trade &trade);

// The printed mark: the datetime and " BUY", " WARNING" or " alert".
QString sigInfoText(const SigInfo &signal);

class ChartWindow;

// Switches the front chart window (the last of the window manager's) to the symbol and the
// timeframe code; the window, or null when there is none (or the code is no timeframe).
QCoro::Task<ChartWindow *> switchFrontWindow(QString name, QString timeframe);

// Switches the front chart window to the symbol and timeframe code, marks the bar at dateTime with
// a signal mark of the kind (2 buy, 128 warning, any other an alert) and loads older history until
// that bar is in the series. False when there is no window to switch.
QCoro::Task<bool> showMarkOnChart(QString name, QString timeframe, int64_t dateTime, int kind);

// Switches the front chart window to the trade's symbol and timeframe, marks the signal and loads
// older history until its bar is in the series. False when there is no window to switch.
QCoro::Task<bool> showTradeOnChart(TradeInfo info);
