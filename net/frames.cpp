/*
 * Parses the live connection's frames into plain values and builds its outgoing JSON frames,
 * keeping no state between calls. classifyTextFrame picks a text frame's kind by ordered prefix
 * and character tests, and the matching parser then reads the frame whole. When any field fails,
 * the parser returns no value or empty rows, or skips the line, and logs it. Numbers pass through
 * number, which tries a fast ASCII reader before Qt's. Depth lists are cut to ten levels a side
 * before their fields become strings, then sorted per side and turned into display rows with
 * grouped volumes.
 */
#include "frames.h"

#include "core/barfile.h"
#include "core/compression.h"
#include "core/logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringTokenizer>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// A bar block never comes near this once inflated (ten years of minutes is 25 MB).
constexpr qsizetype MAX_BLOCK_BYTES = 64 * 1024 * 1024;
// A longer name, or one with any character outside visible ASCII, fails isPrintableName and makes
// the bar block malformed.
constexpr qsizetype MAX_NAME_LENGTH = 32;
// A live bar line is a stamp, a wire name, four prices and a volume, separated by ';'.
constexpr int LIVE_BAR_FIELDS = 7;
constexpr int MIN_WIRE_NAME_LENGTH = 3;
constexpr int64_t LAST_TIME_OF_DAY = 235959;
constexpr int64_t CENTURY = 20000000; // yymmdd + CENTURY = 20yymmdd
// A stock's depth list ends with two totals fields, bid then offer, after its four blocks of
// levels.
constexpr int STOCK_TOTALS = 2;
constexpr int DERIVATIVE_PRICE_SCALE = 1000;
constexpr int VOLUME_SCALE = 10;
// More levels a side than a depth table shows are never read: real depth has 3 to 10, and a frame
// of a hundred thousand would hold the main thread and its memory for nothing.
constexpr qsizetype MAX_DEPTH_LEVELS = 10;
constexpr qsizetype LOGGED_DEPTH_CHARS = 400;
// Text longer than this skips the fast reader and goes to Qt's reader.
constexpr size_t MAX_PLAIN_DECIMAL = 32;

bool isPrintableName(QStringView name) {
    return !name.isEmpty() && name.size() <= MAX_NAME_LENGTH &&
           std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > ' ' && c.unicode() < 0x7f; });
}

// A plain decimal read without Qt's locale-aware reader, which takes about a microsecond a field:
// depth and bar frames are many fields each and may come by the thousand. False when the text is
// anything else.
bool readPlainDecimal(const QString &text, double &value) {
    std::array<char, MAX_PLAIN_DECIMAL> ascii{};
    if (text.size() > static_cast<qsizetype>(ascii.size())) {
        return false;
    }
    // Any non-ASCII character sends the text to Qt's reader; the rest is copied as bytes so
    // from_chars can read it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80) {
            return false;
        }
        ascii.at(static_cast<size_t>(i)) = static_cast<char>(c);
    }
    const char *end = ascii.data() + text.size();
    const std::from_chars_result read = std::from_chars(ascii.data(), end, value);
    // The whole text must be consumed, so "12x" or an empty text fails here.
    return read.ec == std::errc() && read.ptr == end;
}

// The fast reader goes first and Qt's reader is the fallback; infinities and NaN are refused
// either way, so callers only ever get finite numbers.
std::optional<double> number(const QString &text) {
    double value = 0.0;
    if (!readPlainDecimal(text, value)) {
        bool ok = false;
        value = text.toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The stamp must be all digits, with six date digits followed by the time: a stamp ending in
// 093000 gives time 93000. A time above 235959, a stamp of six digits or fewer, or a wire name
// under three characters rejects the line.
std::optional<Bar> parseLiveBarLine(const QStringList &fields) {
    const QString &stamp = fields[0];
    bool stampOk = false;
    stamp.toLongLong(&stampOk);
    bool timeOk = false;
    const int64_t time = stamp.mid(6).toLongLong(&timeOk);
    if (!stampOk || stamp.size() <= 6 || !timeOk || time > LAST_TIME_OF_DAY ||
        fields[1].size() < MIN_WIRE_NAME_LENGTH) {
        return std::nullopt;
    }
    std::array<double, 4> prices{};
    for (size_t i = 0; i < prices.size(); ++i) {
        const auto price = number(fields[static_cast<qsizetype>(i) + 2]);
        if (!price) {
            return std::nullopt;
        }
        prices[i] = *price;
    }
    const auto volume = number(fields[6]);
    // These bounds refuse negative volumes and keep the cast to int64_t below in range.
    if (!volume || *volume < 0 || *volume > 9e15) {
        return std::nullopt;
    }
    const int64_t date = CENTURY + stamp.first(6).toLongLong();
    return Bar(date, time, prices[0], prices[1], prices[2], prices[3], static_cast<int64_t>(*volume));
}

// A received volume times ten, truncated; no value when it is not a number.
std::optional<qint64> scaledVolume(const QString &text) {
    // The 1e15 bound lets the product with VOLUME_SCALE fit in qint64; "12.37" gives 123,
    // truncated toward zero.
    const auto value = number(text);
    if (!value || std::abs(*value) > 1e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*value * VOLUME_SCALE));
}

std::optional<QString> levelPrice(const QString &price, bool derivative) {
    // An empty price or "-" passes through unchanged. A derivative's price is scaled by 1000 and
    // shown with one decimal, so "1.2345" becomes "1234.5".
    if (price.isEmpty() || price == u"-") {
        return price;
    }
    const auto value = number(price);
    if (!value) {
        spdlog::error("invalid price {}", printable(price));
        return std::nullopt;
    }
    return derivative ? QString::number(*value * DERIVATIVE_PRICE_SCALE, 'f', 1) : price;
}

std::optional<QString> levelVolume(const QString &volume) {
    // An empty volume stays empty, which later marks the level as having no volume for sorting and
    // row building.
    if (volume.isEmpty()) {
        return volume;
    }
    const auto scaled = scaledVolume(volume);
    if (!scaled) {
        spdlog::error("invalid volume {}", printable(volume));
        return std::nullopt;
    }
    return QString::number(*scaled);
}

// The levels of one side: prices from first, volumes c fields further on.
std::optional<std::vector<BidOffer>> side(const QStringList &fields, qsizetype first, qsizetype count,
                                          bool derivative) {
    // One bad price or volume fails the whole side, and with it the whole depth list.
    std::vector<BidOffer> levels;
    for (qsizetype i = first; i < first + count; ++i) {
        const auto price = levelPrice(fields[i], derivative);
        const auto volume = levelVolume(fields[count + i]);
        if (!price || !volume) {
            return std::nullopt;
        }
        levels.emplace_back(*price, *volume);
    }
    return levels;
}

void appendTotals(QList<QStringList> &rows, const QString &bidTotal, const QString &offerTotal) {
    if (bidTotal.isEmpty() && offerTotal.isEmpty()) {
        return;
    }
    // A missing total counts as 0 when the other one is present.
    const auto bid = bidTotal.isEmpty() ? std::optional<qint64>(0) : scaledVolume(bidTotal);
    const auto offer = offerTotal.isEmpty() ? std::optional<qint64>(0) : scaledVolume(offerTotal);
    if (!bid || !offer) {
        spdlog::error("invalid market depth totals {} {}", printable(bidTotal), printable(offerTotal));
        return;
    }
    // The grouped bid total sits under the bid volumes and the offer total under the offer
    // volumes, with empty price cells between them.
    rows.append({groupThousands(*bid), QString(), QString(), groupThousands(*offer)});
}

// The levels a side of a list of fieldCount fields; 0 when they do not make whole levels.
qsizetype depthLevels(qsizetype fieldCount, bool stock) {
    // Example: a stock list of 42 fields leaves 40, which gives 10 levels; a non-stock list of 42
    // fields gives 0.
    const qsizetype n = fieldCount - (stock ? STOCK_TOTALS : 0);
    return n > 0 && n % 4 == 0 ? n / 4 : 0;
}

void logInvalidDepth(QStringView list) {
    spdlog::error("invalid market depth data {}", printable(list.left(LOGGED_DEPTH_CHARS).toString()));
}

// The two overloads let keptDepthFields take either a QStringList or the views of a tokenized
// list.
QString fieldText(const QString &field) {
    return field;
}

QString fieldText(QStringView field) {
    return field.toString();
}

// The list cut to the first MAX_DEPTH_LEVELS levels of each of its four blocks (bid prices, bid
// volumes, offer prices, offer volumes), followed by what comes after them (a stock's totals): a
// list of that many levels. Fields outside them are passed over without being copied.
template <typename Fields>
QStringList keptDepthFields(const Fields &fields, qsizetype levels) {
    spdlog::warn("market depth of {} levels a side: the first {} kept", levels, MAX_DEPTH_LEVELS);
    // Presized to the forty kept slots so they can be filled by index in any order.
    QStringList kept(4 * MAX_DEPTH_LEVELS);
    qsizetype i = 0;
    // With levels 12, field 25 is in block 2 (offer prices) at position 1 and lands at kept[21].
    // Field 22 is in block 1 at position 10 and is skipped. Fields from 48 on, a stock's totals,
    // are appended after the forty slots.
    for (const auto &field : fields) {
        if (i >= 4 * levels) {
            kept.append(fieldText(field));
        } else if (i % levels < MAX_DEPTH_LEVELS) {
            kept[(i / levels) * MAX_DEPTH_LEVELS + i % levels] = fieldText(field);
        }
        ++i;
    }
    return kept;
}

QList<QStringList> depthRows(const QStringList &fields, qsizetype c, bool stock, bool derivative) {
    // The offer block starts at 2c, and side reads each side's volumes c fields after its prices.
    auto bids = side(fields, 0, c, derivative);
    auto offers = side(fields, 2 * c, c, derivative);
    if (!bids || !offers) {
        return {};
    }
    // Bids are ordered highest price first and offers lowest price first; stable_sort keeps the
    // received order among equal prices.
    std::stable_sort(bids->begin(), bids->end(),
                     [](const BidOffer &a, const BidOffer &b) { return compareBidOffer(a, b, true) < 0; });
    std::stable_sort(offers->begin(), offers->end(),
                     [](const BidOffer &a, const BidOffer &b) { return compareBidOffer(a, b, false) < 0; });
    QList<QStringList> rows;
    for (qsizetype i = 0; i < c; ++i) {
        const BidOffer &bid = (*bids)[static_cast<size_t>(i)];
        const BidOffer &offer = (*offers)[static_cast<size_t>(i)];
        // A level index with no volume on either side makes no row.
        if (!bid.mVolume.isEmpty() || !offer.mVolume.isEmpty()) {
            rows.append({bid.mVolume, bid.mPrice, offer.mPrice, offer.mVolume});
        }
    }
    // Totals follow only when at least one level row was made; they are read from the two fields
    // after the four blocks.
    if (stock && !rows.isEmpty()) {
        appendTotals(rows, fields[4 * c], fields[4 * c + 1]);
    }
    return rows;
}

} // namespace

FrameKind classifyTextFrame(const QString &text) {
    // Rules are tested in order and the first match wins. A frame that matches none of the earlier
    // prefixes but holds '[' or '{' is therefore depth, even when it starts with "dashboard".
    if (text.startsWith(u"error ")) {
        return FrameKind::Error;
    }
    // An "ana" frame of eight characters or fewer is not analytics and falls through to the later
    // rules.
    if (text.startsWith(u"ana") && text.size() > 8) {
        return FrameKind::Analytics;
    }
    if (text.startsWith(u"siggen")) {
        // A bare "siggen" with nothing after it is dropped.
        return text.size() > 6 ? FrameKind::Signals : FrameKind::Dropped;
    }
    if (text.startsWith(u"logout")) {
        return FrameKind::SignOut;
    }
    // Before the depth rule: the message is a JSON object, and no symbol is named "push".
    if (text.startsWith(u"push{")) {
        return FrameKind::Push;
    }
    if (text.contains(u'[') || text.contains(u'{')) {
        return FrameKind::Depth;
    }
    if (text.startsWith(u"dashboard")) {
        return FrameKind::Dashboard;
    }
    return FrameKind::BarLines;
}

std::optional<PushFrame> parsePushFrame(const QString &text) {
    // mid(4) drops "push" and keeps the opening brace. Text that is not a JSON object yields an
    // empty object, so the loop adds nothing and the isObject test below refuses the frame.
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(4).toUtf8());
    PushFrame frame;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Every value must be a JSON string; a single number or nested object refuses the whole
        // frame.
        if (!it.value().isString()) {
            spdlog::error("push frame: \"{}\" is not a text", printable(it.key().left(40)));
            return std::nullopt;
        }
        frame.mData.insert(it.key(), it.value().toString());
    }
    frame.mTopic = frame.mData.value(QStringLiteral("topic")).toString();
    if (!document.isObject() || frame.mTopic.isEmpty()) {
        spdlog::error("push frame without a topic: {}", printable(text.left(200)));
        return std::nullopt;
    }
    return frame;
}

std::optional<BarBlock> parseBarBlock(const QByteArray &frame) {
    QByteArray data = frame;
    // A frame that starts with the zlib header bytes is inflated, bounded by MAX_BLOCK_BYTES; any
    // other frame is read as it is.
    if (frame.startsWith("\x78\x9c")) {
        auto inflated = inflateAny(frame, MAX_BLOCK_BYTES);
        if (!inflated) {
            spdlog::error("bar block: the zlib stream does not inflate");
            return std::nullopt;
        }
        data = std::move(*inflated);
    }
    const qsizetype newline = data.indexOf('\n');
    if (newline < 0) {
        spdlog::error("bar block without a name line ({} bytes)", data.size());
        return std::nullopt;
    }
    // The first line is the Latin-1 name, and everything after its newline must be whole records
    // of BAR_RECORD_SIZE bytes.
    const QString name = withoutWorldPrefix(QString::fromLatin1(data.first(newline)));
    const QByteArrayView records = QByteArrayView(data).sliced(newline + 1);
    if (!isPrintableName(name) || records.size() % BAR_RECORD_SIZE != 0) {
        spdlog::error("bar block malformed: name {}, {} record bytes", printable(name), records.size());
        return std::nullopt;
    }
    return BarBlock{name, byteToBars(records)};
}

LiveBars parseLiveBarLines(const QString &text) {
    LiveBars groups;
    // Lines with the wrong field count, a zero volume, or a bar that fails isValid are logged and
    // skipped without ending the frame.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u';');
        const auto bar = fields.size() == LIVE_BAR_FIELDS ? parseLiveBarLine(fields) : std::nullopt;
        if (!bar) {
            spdlog::warn("live bar line skipped: {}", printable(line.left(120)));
            continue;
        }
        if (bar->mVol == 0) {
            spdlog::error("empty bar! {}", printable(line));
            continue;
        }
        if (!bar->isValid()) {
            spdlog::warn("live bar line fails the bar filter: {}", printable(line));
            continue;
        }
        // Groups are keyed by the raw wire name in fields[1], world prefix included; a linear
        // search keeps them in order of first occurrence.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == fields[1]; });
        if (group == groups.end()) {
            groups.emplace_back(fields[1], std::vector<Bar>{});
            group = std::prev(groups.end());
        }
        group->second.push_back(*bar);
    }
    return groups;
}

BidOffer::BidOffer(const QString &price, const QString &volume)
    : mPrice(price.isEmpty() && !volume.isEmpty() ? QStringLiteral("-") : price) {
    bool ok = false;
    const qint64 value = volume.toLongLong(&ok);
    if (!volume.isEmpty() && !ok) {
        spdlog::error("volume not grouped: {}", printable(volume));
    }
    // An integer volume longer than three characters is regrouped, so "12345" becomes "12,345";
    // text that is not an integer is kept as it came.
    mVolume = ok && volume.size() > 3 ? groupThousands(value) : volume;
}

int compareBidOffer(const BidOffer &a, const BidOffer &b, bool descending) {
    // Returns 1 when only a is empty, -1 when only b is, and 0 when both are, so levels without
    // volume go last.
    if (a.mVolume.isEmpty() || b.mVolume.isEmpty()) {
        return int(a.mVolume.isEmpty()) - int(b.mVolume.isEmpty());
    }
    const bool aDash = a.mPrice == u"-";
    const bool bDash = b.mPrice == u"-";
    if (aDash || bDash) {
        // A "-" price sorts before any number, and two dashes compare equal.
        return int(bDash) - int(aDash);
    }
    // A price that does not read as a number compares as 0.
    const double pa = number(a.mPrice).value_or(0.0);
    const double pb = number(b.mPrice).value_or(0.0);
    if (pa == pb) {
        return 0;
    }
    // With descending true, 25.1 sorts before 25.0; with false, the order is reversed.
    return (pa < pb) == descending ? 1 : -1;
}

QList<QStringList> parseMarketDepth(const QStringList &fields, bool stock, bool derivative) {
    const qsizetype c = depthLevels(fields.size(), stock);
    if (c == 0) {
        // A field takes at least one character of the joined text.
        logInvalidDepth(fields.mid(0, LOGGED_DEPTH_CHARS).join(u'|'));
        return {};
    }
    if (c > MAX_DEPTH_LEVELS) {
        // With more than ten levels a side, the list is first cut to the first ten fields of each
        // block plus a stock's totals, and is then read as ten levels.
        return depthRows(keptDepthFields(fields, c), MAX_DEPTH_LEVELS, stock, derivative);
    }
    return depthRows(fields, c, stock, derivative);
}

// A long list is cut while it is split, so that its unread levels never become strings.
DepthFrame parseDepthFrame(const QString &text) {
    // If the text holds '[', the list is a non-stock one; otherwise '{' marks a stock list. The
    // name is the text before the first sign, and the fields come after the last sign.
    const QChar sign = text.contains(u'[') ? u'[' : u'{';
    DepthFrame frame;
    frame.mName = text.left(text.indexOf(sign));
    const bool stock = sign == u'{';
    const QStringView list = QStringView(text).mid(text.lastIndexOf(sign) + 1);
    // Levels are counted from the '|' separators before anything is split: n separators mean n+1
    // fields.
    const qsizetype c = depthLevels(list.count(u'|') + 1, stock);
    if (c == 0) {
        logInvalidDepth(list);
        return frame;
    }
    const QStringList fields =
        c > MAX_DEPTH_LEVELS ? keptDepthFields(list.tokenize(u'|'), c) : list.toString().split(u'|');
    frame.mRows = parseMarketDepth(fields, stock, frame.mName.startsWith(u"VN30F"));
    return frame;
}

QString withoutWorldPrefix(QString name) {
    if (name.startsWith(u'1')) {
        name.remove(0, 1);
    }
    return name;
}

QString groupThousands(qint64 value) {
    // The digits of the absolute value get a comma every three digits from the right: 1234567
    // gives "1,234,567", -1234 gives "-1,234", and 999 stays as it is.
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, u',');
    }
    return value < 0 ? u'-' + digits : digits;
}

nlohmann::ordered_json updateFrame(const QString &wireName, int64_t lastDateTime, const QString &unsubName) {
    nlohmann::ordered_json frame;
    frame["cmd"] = "updatev3";
    frame["name"] = wireName.toStdString();
    frame["date"] = lastDateTime / 1000000;
    // lastDateTime holds the date followed by six time digits. The time part keeps hours and
    // minutes and drops the seconds, so 093045 becomes 93000.
    frame["time"] = lastDateTime % 1000000 - lastDateTime % 100;
    frame["unsub"] = unsubName.toStdString();
    return frame;
}

nlohmann::ordered_json unsubFrame(const QString &wireName) {
    nlohmann::ordered_json frame;
    frame["cmd"] = "unsub";
    frame["name"] = wireName.toStdString();
    return frame;
}

nlohmann::ordered_json dateFromFrame(const char *command, int64_t dateFrom) {
    nlohmann::ordered_json frame;
    frame["cmd"] = command;
    frame["date_from"] = dateFrom;
    return frame;
}

nlohmann::ordered_json deleteAccountFrame(const QString &email, const QString &userId) {
    nlohmann::ordered_json frame;
    frame["cmd"] = "delacc";
    frame["email"] = email.toStdString();
    frame["id"] = userId.toStdString();
    return frame;
}
