#pragma once

// The live connection's traffic: every incoming frame and what the program does with it, and the
// commands it sends.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

class Symbol;

// Incoming frames, in arrival order on the UI thread. A malformed frame is logged and dropped
// whole; the connection stays open.
void onBinaryFrame(const QByteArray &frame);
void onTextFrame(const QString &text);

// Sends a command over the live connection; false (logged) when it is not open or the send failed.
bool sendFrame(const nlohmann::ordered_json &frame);

// Drops the live updates of a wire name.
void unsubCmd(const QString &wireName);

// Asks for the bars after the symbol's last one-minute bar: the gap over HTTP first when it spans
// a trading day, then the "updatev3" command (dropping unsubName's updates), and when it is the
// first command since the opening the analytics, signals and dashboard.
QCoro::Task<> sendHistoryCmd(Symbol &symbol, QString unsubName);

// The last trading day the server has complete: today, or the Friday before on a weekend or Monday.
QDate referenceDay(QDate today);

// Today as the history command sees it; tests fix it to the sample market's day.
QDate historyToday();
void setHistoryToday(std::function<QDate()> query);

// The receive time-out of the HTTP gap fill: no byte for this long, or this long in all since the
// request went out, ends it.
inline constexpr int GAP_FILL_TIMEOUT_MS = 15000;
