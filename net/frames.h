#pragma once

// The frames of the live connection, parsed without touching any state: every incoming frame is
// untrusted, so it is parsed completely here first and applied only when it is whole.

#include "core/bar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

enum class FrameKind { Error, Analytics, Signals, SignOut, Push, Depth, Dashboard, BarLines, Dropped };

// The kind of a text frame, by the first rule that matches.
FrameKind classifyTextFrame(const QString &text);

// A push message sent over the live connection (the desktop's push service): "push" followed by a
// JSON object of texts with at least "topic"; the topic and the message's data.
struct PushFrame {
    QString mTopic;
    QVariantMap mData;
};

// No value, logged, when the frame is not such an object.
std::optional<PushFrame> parsePushFrame(const QString &text);

// A bar block: the symbol's name (its world-symbol "1" removed) and its bars.
struct BarBlock {
    QString mName;
    std::vector<Bar> mBars;
};

// A binary frame, inflated first when it is a zlib stream; no value when it is malformed.
std::optional<BarBlock> parseBarBlock(const QByteArray &frame);

// Live bar lines grouped by wire name, in the order each name first occurs; unusable lines are
// logged and skipped.
using LiveBars = std::vector<std::pair<QString, std::vector<Bar>>>;
LiveBars parseLiveBarLines(const QString &text);

// One side of one depth level, as shown.
struct BidOffer {
    QString mPrice;  // as received, "-" when the level has a volume but no price
    QString mVolume; // ten times the received volume, grouped "#,###"; empty when none

    BidOffer(const QString &price, const QString &volume);
};

// Negative when a sorts before b, 0 when they are equal: levels without volume last, "-" prices
// first, then by price.
int compareBidOffer(const BidOffer &a, const BidOffer &b, bool descending = true);

// The rows of a depth field list: bid volume, bid price, offer price, offer volume, and for a
// stock a totals row; empty when the list is malformed. Of a list with more than ten levels a side
// only the first ten, as sent, are read.
QList<QStringList> parseMarketDepth(const QStringList &fields, bool stock, bool derivative);

struct DepthFrame {
    QString mName;
    QList<QStringList> mRows;
};

// A market depth text frame; rows are empty when its field list is malformed.
DepthFrame parseDepthFrame(const QString &text);

// The name without the "1" that marks a world symbol on the wire.
QString withoutWorldPrefix(QString name);

// An integer grouped with "," every three digits when longer than three digits.
QString groupThousands(qint64 value);

// The outgoing frames, with their keys in protocol order.
nlohmann::ordered_json updateFrame(const QString &wireName, int64_t lastDateTime, const QString &unsubName);
nlohmann::ordered_json unsubFrame(const QString &wireName);
nlohmann::ordered_json dateFromFrame(const char *command, int64_t dateFrom);
nlohmann::ordered_json deleteAccountFrame(const QString &email, const QString &userId);
