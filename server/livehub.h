#pragma once

// The live connections: the commands a client sends over its WebSocket and every frame the
// server pushes: bar blocks, live bar lines, market depth, analytics, signals, the dashboard,
// error reports and the sign-out order.

#include "accountstore.h"
#include "burstpacer.h"
#include "marketclock.h"
#include "samplemarket.h"
#include "sampletexts.h"
#include "serveroptions.h"
#include "topicwatch.h"

#include <QObject>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <set>
#include <vector>

class QWebSocket;

// Burst lines sent for a symbol in its running minute: each one adds a lot to the minute's volume,
// so that every line, and the minute's final one, is larger than the one before it.
struct BurstMinute {
    int64_t mMinute = 0;
    int64_t mLines = 0;
};

class LiveHub : public QObject {
    Q_OBJECT

public:
    LiveHub(SampleMarket &market, const SampleTexts &texts, AccountStore &accounts, const MarketClock &clock,
            const ServerOptions &options, QObject *parent = nullptr);

    // Takes the connection over; token is the one its handshake presented.
    void open(QWebSocket *socket, const QString &token);

    // Tells every connection of the token to sign out.
    void sendLogout(const QString &token);

private:
    struct Connection {
        QString mToken;
        std::map<QString, int64_t> mSubscriptions; // wire name -> the last minute pushed
        quint64 mTicks = 0;
        std::map<QString, int64_t> mPushed; // alert topic -> the bar of the last event pushed
        std::map<QString, BurstMinute> mBurst;
        size_t mBurstCursor = 0; // the subscription the next burst line is for
    };

    void onText(QWebSocket *socket, const QString &text);
    void onUpdate(QWebSocket *socket, const nlohmann::json &command);
    void onDeleteAccount(QWebSocket *socket, const nlohmann::json &command);
    void sendLines(QWebSocket *socket, const char *kind, const QStringList &lines);
    void onTick();
    [[nodiscard]] std::vector<QWebSocket *> sockets() const;
    void pushLive(QWebSocket *socket, Connection &connection, int64_t now);
    void onBurst();
    void pushBurst(QWebSocket *socket, Connection &connection, int64_t now, int64_t count);
    QStringList completedLines(const SymbolSpec &instrument, Connection &connection, int64_t &lastMinute,
                               const Bar &forming, int64_t now);
    void pushAlerts(QWebSocket *socket, Connection &connection, int64_t now);
    QString depthText(const SymbolSpec &instrument, const Bar &bar, quint64 tick) const;

    SampleMarket &mMarket;
    const SampleTexts &mTexts;
    AccountStore &mAccounts;
    const MarketClock &mClock;
    const ServerOptions &mOptions;
    std::map<QWebSocket *, Connection> mConnections;
    TopicWatch mWatch{mMarket};
    QTimer mTimer;
    QTimer mBurstTimer;
    std::unique_ptr<BurstPacer> mPacer;
};
