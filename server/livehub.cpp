/*
 * Serves the live WebSocket side of the sample server: open registers a socket in mConnections,
 * onText dispatches its JSON commands, and two timers drive the pushes. Every tick sends pending
 * alert topics, and to subscribed connections it sends bar lines completed since the last push,
 * the forming bar and, on some ticks, market depth. In burst mode a pacer decides how many extra
 * forming-bar lines each subscribed connection gets per burst tick, and their lots are added to
 * the completed minute's volume. Loops over connections walk a copied key list because a send can
 * close a socket and erase its entry.
 */
#include "livehub.h"

#include "core/barfile.h"
#include "core/compression.h"
#include "core/datetime.h"
#include "core/logging.h"
#include "daypath.h"
#include "jsonfields.h"

#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype COMPRESS_ABOVE = 4096; // bar blocks larger than this go zlib-compressed
constexpr quint64 DEPTH_EVERY = 3;
constexpr quint64 MAX_COMMAND_BYTES = 64 * 1024; // market depth every third live tick
// A fourteen-digit yyyymmddhhmmss value keeps only its last twelve digits, which barLine pads back
// to twelve with zeros.
constexpr int64_t YEAR_DIGITS = 1000000000000;   // strips the century: yymmddhhmmss
constexpr int BURST_TICK_MS = 10;
constexpr double GOLDEN_STEP = 0.6180339887498949; // spreads successive closes over the range

QString priceText(const SymbolSpec &instrument, double price) {
    return QString::number(price, 'f', instrument.mDecimals);
}

// datetime as yymmddhhmmss; wire name; open; high; low; close; volume.
QString barLine(const SymbolSpec &instrument, const Bar &bar) {
    return QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
        .arg(bar.mDateTime % YEAR_DIGITS, 12, 10, QLatin1Char('0'))
        .arg(instrument.wireName(), priceText(instrument, bar.mOpen), priceText(instrument, bar.mHigh),
             priceText(instrument, bar.mLow), priceText(instrument, bar.mClose))
        .arg(bar.mVol);
}

// A small deterministic spread of depth volumes.
quint64 depthVolume(quint64 tick, int level, int side) {
    // The result always lies in 5..404, and the same tick, level and side always give the same
    // volume, so repeated depth frames are reproducible.
    quint64 x = tick * 2654435761ULL + static_cast<quint64>(level) * 40503ULL + static_cast<quint64>(side) * 97ULL;
    x ^= x >> 13;
    return 5 + x % 400;
}

// A burst update of the forming bar: the close moves within the range traded so far and the volume
// grows by one lot per line, so that the client takes every line as the bar's newer state.
Bar burstUpdate(const SymbolSpec &instrument, Bar forming, int64_t line) {
    const double where = std::fmod(static_cast<double>(line) * GOLDEN_STEP, 1.0);
    const double close = roundPrice(instrument, forming.mLow + (forming.mHigh - forming.mLow) * where);
    // Rounding to the instrument's decimals could step just outside the traded range; the clamp
    // keeps the close within low and high.
    forming.mClose = std::clamp(close, forming.mLow, forming.mHigh);
    forming.mVol += line - 1;
    return forming;
}

int64_t burstVolume(const std::map<QString, BurstMinute> &burst, const QString &wire, int64_t dateTime) {
    const auto it = burst.find(wire);
    // Lines counted for an older minute do not belong to this bar, so only a match with the bar's
    // own minute start adds anything.
    return it != burst.end() && it->second.mMinute == dt::minuteStart(dateTime) ? it->second.mLines : 0;
}

bool isVietnamese(const SymbolSpec &instrument) {
    // Any instrument not flagged as FX counts here, including the index and its future; depthText
    // separates those by kind.
    return !instrument.mIsFx;
}

} // namespace

LiveHub::LiveHub(SampleMarket &market, const SampleTexts &texts, AccountStore &accounts, const MarketClock &clock,
                 const ServerOptions &options, QObject *parent)
    : QObject(parent)
    , mMarket(market)
    , mTexts(texts)
    , mAccounts(accounts)
    , mClock(clock)
    , mOptions(options) {
    // The main tick runs for the hub's lifetime at the configured interval and feeds onTick.
    connect(&mTimer, &QTimer::timeout, this, &LiveHub::onTick);
    mTimer.start(mOptions.mLiveIntervalMs);
    // The burst timer and pacer exist only when a positive rate is configured; onBurst
    // dereferences mPacer, so it must never run without this branch.
    if (mOptions.mBurstLinesPerSecond > 0) {
        mPacer = std::make_unique<BurstPacer>(mOptions.mBurstLinesPerSecond);
        mBurstTimer.setTimerType(Qt::PreciseTimer);
        connect(&mBurstTimer, &QTimer::timeout, this, &LiveHub::onBurst);
        mBurstTimer.start(BURST_TICK_MS);
        spdlog::info("burst mode: {} lines a second to each live connection", mOptions.mBurstLinesPerSecond);
    }
    // Ending a token in the account store reaches every live socket that presented it.
    connect(&mAccounts, &AccountStore::tokenEnded, this, &LiveHub::sendLogout);
}

void LiveHub::open(QWebSocket *socket, const QString &token) {
    // The hub becomes the socket's parent, and the disconnected handler below erases the entry and
    // schedules deletion, so each socket lives as long as its connection.
    socket->setParent(this);
    // Commands are small JSON objects; anything larger is no client of ours.
    socket->setMaxAllowedIncomingMessageSize(MAX_COMMAND_BYTES);
    socket->setMaxAllowedIncomingFrameSize(MAX_COMMAND_BYTES);
    // A new entry starts with no subscriptions, no ticks and no pushed alerts, so every stored
    // alert newer than zero goes out on the next tick.
    mConnections[socket] = Connection{token, {}, 0, {}, {}, 0};
    spdlog::info("ws opened from port {}", socket->peerPort());
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { onText(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        spdlog::info("ws closed from port {}", socket->peerPort());
        mConnections.erase(socket);
        socket->deleteLater();
    });
    const FaultSwitches &faults = mOptions.mFaults;
    if (faults.mDropWsAfterSec > 0) {
        // The socket is the context object, so these fault timers are dropped if the socket is
        // destroyed first.
        QTimer::singleShot(faults.mDropWsAfterSec * 1000, socket, [socket] {
            spdlog::info("fault: dropping ws of port {}", socket->peerPort());
            socket->abort();
        });
    }
    if (faults.mLogoutAfterSec > 0) {
        QTimer::singleShot(faults.mLogoutAfterSec * 1000, socket, [socket] {
            spdlog::info("fault: logout to ws of port {}", socket->peerPort());
            socket->sendTextMessage(QStringLiteral("logout"));
        });
    }
}

void LiveHub::sendLogout(const QString &token) {
    // Iterates a copy of the keys, since sending can end a connection and erase its entry.
    for (QWebSocket *socket : sockets()) {
        const auto it = mConnections.find(socket);
        if (it != mConnections.end() && it->second.mToken == token) {
            spdlog::info("logout to ws of port {}", socket->peerPort());
            socket->sendTextMessage(QStringLiteral("logout"));
        }
    }
}

void LiveHub::onText(QWebSocket *socket, const QString &text) {
    try {
        // With exceptions turned off, malformed text parses to a discarded value; textField then
        // finds no object, cmd stays empty and the client gets the unknown-command error.
        const auto command = nlohmann::json::parse(text.toStdString(), nullptr, false);
        const QString cmd = textField(command, "cmd").value_or(QString());
        // Only a truncated command name and the key names are logged, never the field values.
        spdlog::info("ws command {} keys={}", printable(cmd.left(32)), keyList(command));
        // A missing or unreadable date_from reads as 0 for the analytics, signals and dashboard
        // commands.
        const int64_t from = intField(command, "date_from").value_or(0);
        if (cmd == QLatin1String("updatev3")) {
            onUpdate(socket, command);
        } else if (cmd == QLatin1String("unsub")) {
            mConnections[socket].mSubscriptions.erase(textField(command, "name").value_or(QString()));
        } else if (cmd == QLatin1String("getana")) {
            sendLines(socket, "ana", mTexts.analyticsSince(from));
        } else if (cmd == QLatin1String("getsiggen")) {
            sendLines(socket, "siggen", mTexts.signalsSince(from));
        } else if (cmd == QLatin1String("getdashboard")) {
            // The dashboard is sent only when one exists and its day is later than date_from;
            // otherwise the command gets no reply at all.
            if (!mTexts.dashboard().isEmpty() && mTexts.dashboardYmd() > from) {
                socket->sendTextMessage(mTexts.dashboard());
            }
        } else if (cmd == QLatin1String("delacc")) {
            onDeleteAccount(socket, command);
        } else {
            socket->sendTextMessage(QStringLiteral("error unknown command 03"));
        }
    } catch (const std::exception &e) {
        spdlog::error("ws command failed: {}", e.what());
        socket->sendTextMessage(QStringLiteral("error server failure 03"));
    }
}

void LiveHub::onUpdate(QWebSocket *socket, const nlohmann::json &command) {
    if (mOptions.mFaults.mIgnoreUpdate) {
        return;
    }
    Connection &connection = mConnections[socket];
    const QString unsub = textField(command, "unsub").value_or(QString());
    // An unsub field is applied before the requested symbol is checked, so it takes effect even
    // when the request then fails.
    if (!unsub.isEmpty()) {
        connection.mSubscriptions.erase(unsub);
    }
    const QString name = textField(command, "name").value_or(QString());
    const SymbolSpec *instrument = mMarket.findWire(name);
    const auto date = intField(command, "date");
    const auto time = intField(command, "time");
    if (instrument == nullptr) {
        // Six words, the second the name as the client's symbol knows it.
        const QString shown = name.startsWith(QLatin1Char('1')) ? name.mid(1) : name;
        socket->sendTextMessage(
            QStringLiteral("error %1 unknown symbol code 01").arg(printable(shown).left(40).remove(QLatin1Char(' '))));
        return;
    }
    // The symbol is checked before the date, so an unknown symbol with a bad date reports the
    // symbol.
    if (!date || !time || !isValidDateTime(*date, *time)) {
        socket->sendTextMessage(QStringLiteral("error updatev3 bad date 03"));
        return;
    }
    const int64_t now = mClock.now();
    // date and time combine into one number, as in yyyymmdd * 1000000 + hhmmss, matching the bar
    // datetimes.
    const std::vector<Bar> bars = mMarket.barsAfter(name, *date * 1000000 + *time, now);
    QByteArray block = name.toLatin1() + '\n' + serialize(bars);
    // Blocks of 4096 bytes or less go out uncompressed; larger ones are replaced by their zlib
    // form before sending.
    if (block.size() > COMPRESS_ABOVE) {
        block = zlibCompress(block);
    }
    socket->sendBinaryMessage(block);
    // The block holds the completed minutes; live lines go on from the running one.
    connection.mSubscriptions[name] = dt::minuteStart(localTime(*instrument, now));
    spdlog::info("ws sent {} bars of {} ({} bytes)", bars.size(), name, block.size());
}

void LiveHub::onDeleteAccount(QWebSocket *socket, const nlohmann::json &command) {
    const QString &token = mConnections[socket].mToken;
    const auto owner = mAccounts.owner(token);
    // The account is looked up through the token the handshake presented, not anything in the
    // command.
    Account *account = owner ? mAccounts.byId(owner->mAccountId) : nullptr;
    const QString email = textField(command, "email").value_or(QString());
    // Deletion needs the command's email to match the account's email ignoring case; any mismatch
    // or unknown token does nothing and sends no reply.
    if (account != nullptr && account->mEmail.compare(email, Qt::CaseInsensitive) == 0) {
        mAccounts.remove(account->mId, token);
    }
}

void LiveHub::sendLines(QWebSocket *socket, const char *kind, const QStringList &lines) {
    if (!lines.isEmpty()) {
        // The kind is joined straight to the first line with no separator, and an empty list sends
        // no frame.
        socket->sendTextMessage(QString::fromLatin1(kind) + lines.join(QLatin1Char('\n')));
    }
}

void LiveHub::onTick() {
    const int64_t now = mClock.now();
    // A send may end a connection and so change the map: walk a copy of its keys.
    for (QWebSocket *socket : sockets()) {
        const auto it = mConnections.find(socket);
        if (it != mConnections.end()) {
            // Alerts go to every connection, subscribed or not; only connections with
            // subscriptions count ticks and get live lines.
            pushAlerts(socket, it->second, now);
        }
        if (it != mConnections.end() && !it->second.mSubscriptions.empty()) {
            // The count is raised before pushLive, so the first live push sees tick 1, and depth
            // goes out on ticks 1, 4, 7 and so on.
            ++it->second.mTicks;
            pushLive(socket, it->second, now);
        }
    }
}

// The push service of a desktop: the account's stored alert topics whose event happened on a
// bar of the symbol's day that this connection was not told of yet (the latest one first, so a
// program that signs in sees its newest alert) go out as "push" frames.
void LiveHub::pushAlerts(QWebSocket *socket, Connection &connection, int64_t now) {
    const auto owner = mAccounts.owner(connection.mToken);
    const Account *account = owner ? mAccounts.byId(owner->mAccountId) : nullptr;
    if (account == nullptr || !account->mTopics) {
        return;
    }
    // Only the text after the last '|' holds topics, separated by ';', and only topics starting
    // with '.' are watched.
    for (const QString &topic : account->mTopics->section(QLatin1Char('|'), -1).split(QLatin1Char(';'))) {
        if (!topic.startsWith(QLatin1Char('.'))) {
            continue;
        }
        const auto event = mWatch.latest(topic, now);
        // A topic first seen here starts at 0, so its latest event is pushed once and then only
        // newer events are.
        int64_t &pushed = connection.mPushed[topic];
        if (!event || event->mDateTime <= pushed) {
            continue;
        }
        pushed = event->mDateTime;
        const nlohmann::ordered_json message{{"topic", topic.toStdString()},
                                             {"title", event->mTitle.toStdString()},
                                             {"body", event->mBody.toStdString()}};
        socket->sendTextMessage(QStringLiteral("push") + QString::fromStdString(message.dump()));
        spdlog::info("push {} to ws of port {}", printable(topic.left(64)), socket->peerPort());
    }
}

std::vector<QWebSocket *> LiveHub::sockets() const {
    std::vector<QWebSocket *> out;
    for (const auto &[socket, connection] : mConnections) {
        out.push_back(socket);
    }
    return out;
}

void LiveHub::pushLive(QWebSocket *socket, Connection &connection, int64_t now) {
    QStringList lines;
    QStringList depths;
    // Symbols whose spec or forming bar is missing are skipped without ending their subscription.
    for (auto &[wire, lastMinute] : connection.mSubscriptions) {
        const SymbolSpec *instrument = mMarket.findWire(wire);
        const std::optional<Bar> forming = instrument != nullptr ? mMarket.formingBar(wire, now) : std::nullopt;
        if (!forming) {
            continue;
        }
        lines << completedLines(*instrument, connection, lastMinute, *forming, now);
        // In burst mode the burst carries the forming bar.
        if (!mPacer) {
            lines << barLine(*instrument, *forming);
        }
        if (connection.mTicks % DEPTH_EVERY == 1) {
            depths << depthText(*instrument, *forming, connection.mTicks);
        }
    }
    // All symbols' bar lines share one text frame per tick; each depth text goes as its own frame,
    // and the index's empty depth is skipped.
    if (!lines.isEmpty()) {
        socket->sendTextMessage(lines.join(QLatin1Char('\n')));
    }
    for (const QString &depth : depths) {
        if (!depth.isEmpty()) {
            socket->sendTextMessage(depth);
        }
    }
}

// Minutes completed since the last line of the symbol, with their final volume (and the lots its
// burst lines added), oldest first; lastMinute moves on to the forming bar's minute.
QStringList LiveHub::completedLines(const SymbolSpec &instrument, Connection &connection, int64_t &lastMinute,
                                    const Bar &forming, int64_t now) {
    QStringList lines;
    const QString wire = instrument.wireName();
    // Nothing is emitted while lastMinute is 0 or the forming bar is still in that same minute.
    if (lastMinute > 0 && lastMinute < dt::minuteStart(forming.mDateTime)) {
        // Passing one below lastMinute makes a bar stamped exactly lastMinute count as after it,
        // so the minute that was forming at the last push is sent in its final state.
        for (Bar bar : mMarket.barsAfter(wire, lastMinute - 1, now)) {
            bar.mVol += burstVolume(connection.mBurst, wire, bar.mDateTime);
            lines << barLine(instrument, bar);
        }
    }
    lastMinute = dt::minuteStart(forming.mDateTime);
    return lines;
}

void LiveHub::onBurst() {
    // Every subscribed connection receives the same number of lines in this burst.
    const int64_t count = mPacer->due();
    if (count <= 0) {
        return;
    }
    const int64_t now = mClock.now();
    for (QWebSocket *socket : sockets()) {
        const auto it = mConnections.find(socket);
        if (it != mConnections.end() && !it->second.mSubscriptions.empty()) {
            pushBurst(socket, it->second, now, count);
        }
    }
}

// count lines, one frame each, taking the subscribed symbols in turn. The frames are built first:
// a send may end the connection, and with it this connection's entry.
void LiveHub::pushBurst(QWebSocket *socket, Connection &connection, int64_t now, int64_t count) {
    std::vector<QString> wires;
    for (const auto &[wire, lastMinute] : connection.mSubscriptions) {
        wires.push_back(wire);
    }
    QStringList frames;
    for (int64_t k = 0; k < count; ++k) {
        // The cursor keeps turning across bursts; with two subscriptions A and B and a count of 3
        // the lines go to A, B, A. The caller only calls with at least one subscription, so the
        // modulo never divides by zero.
        const QString &wire = wires[connection.mBurstCursor++ % wires.size()];
        const SymbolSpec *instrument = mMarket.findWire(wire);
        const std::optional<Bar> forming = instrument != nullptr ? mMarket.formingBar(wire, now) : std::nullopt;
        if (!forming) {
            continue;
        }
        // The subscription's own last minute is passed by reference, so completed minutes are
        // reported once whether a tick or a burst line notices them first.
        QStringList lines = completedLines(*instrument, connection, connection.mSubscriptions[wire], *forming, now);
        BurstMinute &minute = connection.mBurst[wire];
        // A new minute resets the line count, so the first burst line of each minute adds no lots.
        if (minute.mMinute != dt::minuteStart(forming->mDateTime)) {
            minute = BurstMinute{dt::minuteStart(forming->mDateTime), 0};
        }
        ++minute.mLines;
        lines << barLine(*instrument, burstUpdate(*instrument, *forming, minute.mLines));
        frames << lines.join(QLatin1Char('\n'));
    }
    for (const QString &frame : frames) {
        socket->sendTextMessage(frame);
    }
}

// Stocks, warrants and ETFs: name "{" bid prices, bid volumes, offer prices, offer volumes and the
// two totals. Everything else: name "[" the same four groups without totals; the index future's
// prices in thousands. Volumes are in lots of ten.
QString LiveHub::depthText(const SymbolSpec &instrument, const Bar &bar, quint64 tick) const {
    // The index gets no depth; pushLive drops the empty text.
    if (instrument.mKind == SymbolKind::VnIndex) {
        return {};
    }
    const bool stock = isVietnamese(instrument) && instrument.mKind != SymbolKind::VnFuture;
    const int levels = stock ? 3 : 5;
    // With two decimals, a stock steps by 0.05: a close of 10.00 gives bids 10.00, 9.95, 9.90 and
    // offers 10.05, 10.10, 10.15. Other instruments step by one unit of the last decimal over five
    // levels.
    const double step = std::pow(10.0, -instrument.mDecimals) * (stock ? 5 : 1);
    const bool future = instrument.mKind == SymbolKind::VnFuture;
    const auto price = [&](double p) {
        // Dividing the future's price by 1000 while adding three decimals keeps every digit of the
        // original price.
        return future ? QString::number(p / 1000.0, 'f', instrument.mDecimals + 3) : priceText(instrument, p);
    };
    QStringList bids, bidVolumes, offers, offerVolumes;
    quint64 totalBid = 0, totalOffer = 0;
    for (int k = 0; k < levels; ++k) {
        bids << price(bar.mClose - step * k);
        offers << price(bar.mClose + step * (k + 1));
        const quint64 bidVolume = depthVolume(tick, k, 0);
        const quint64 offerVolume = depthVolume(tick, k, 1);
        bidVolumes << QString::number(bidVolume);
        offerVolumes << QString::number(offerVolume);
        // The totals are three times the shown volumes, so they always exceed the sum of the
        // levels listed.
        totalBid += bidVolume * 3;
        totalOffer += offerVolume * 3;
    }
    // The fields run all bid prices, then all bid volumes, then all offers and offer volumes,
    // joined by '|'.
    QStringList fields = bids + bidVolumes + offers + offerVolumes;
    if (stock) {
        fields << QString::number(totalBid) << QString::number(totalOffer);
    }
    return instrument.mName + (stock ? QLatin1Char('{') : QLatin1Char('[')) + fields.join(QLatin1Char('|'));
}
