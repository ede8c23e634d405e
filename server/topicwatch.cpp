/*
 * Answers a topic of the form ".SYMBOL_tf.INDICATOR_TARGET" with the latest crossing of the
 * indicator and its target on the symbol's current day, or with nothing. compute() splits the
 * topic and finds the instrument. It aggregates five days of bars to the timeframe and drops the
 * running bar. It then builds the two lines and finds their last crossing, and describe() turns
 * that bar into a title and a text. latest() caches each result, empty ones included, for the
 * current minute and clears the cache when the minute changes.
 */
#include "topicwatch.h"

#include "core/aggregation.h"
#include "core/datetime.h"
#include "core/timeframe.h"

#include <utility>
#include <vector>

namespace {

constexpr int RSI_PERIOD = 20;
constexpr int MACD_FAST = 12;
constexpr int MACD_SLOW = 26;
constexpr int MACD_SIGNAL = 9;
// Enough bars for the averages to settle on any timeframe up to an hour.
constexpr int HISTORY_DAYS = 5;

using Lines = std::pair<std::vector<double>, std::vector<double>>;

// Seeded with the first value rather than an average. The weight k is 2/13 ≈ 0.154 for period 12.
// Empty input gives empty output without reading values[0].
std::vector<double> ema(const std::vector<double> &values, int period) {
    std::vector<double> out(values.size());
    const double k = 2.0 / (period + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        out[i] = i == 0 ? values[0] : values[i] * k + out[i - 1] * (1 - k);
    }
    return out;
}

// The smoothed gain and loss start at 0 instead of a seed average. The first value is 50, and a
// run without losses reads 100: closes 10, 11 give gain 0.05, loss 0 and RSI 100.
std::vector<double> rsi(const std::vector<double> &closes) {
    std::vector<double> out(closes.size(), 50.0);
    double gain = 0;
    double loss = 0;
    for (size_t i = 1; i < closes.size(); ++i) {
        const double change = closes[i] - closes[i - 1];
        gain = (gain * (RSI_PERIOD - 1) + std::max(change, 0.0)) / RSI_PERIOD;
        loss = (loss * (RSI_PERIOD - 1) + std::max(-change, 0.0)) / RSI_PERIOD;
        out[i] = loss == 0 ? 100.0 : 100.0 - 100.0 / (1.0 + gain / loss);
    }
    return out;
}

Lines macdLines(const std::vector<double> &closes, bool againstZero) {
    const std::vector<double> fast = ema(closes, MACD_FAST);
    const std::vector<double> slow = ema(closes, MACD_SLOW);
    std::vector<double> macd(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        macd[i] = fast[i] - slow[i];
    }
    // Against zero, the second line is a flat 0, so the event is MACD crossing zero. Otherwise it
    // is the nine-period EMA of MACD, the signal line.
    std::vector<double> other = againstZero ? std::vector<double>(closes.size(), 0.0) : ema(macd, MACD_SIGNAL);
    return {std::move(macd), std::move(other)};
}

// The two lines whose crossing is the event, or nothing for a topic without a rule here.
std::optional<Lines> lines(const QString &indicator, const QString &target, const std::vector<double> &closes) {
    bool number = false;
    // RSI takes any numeric target as a flat level, e.g. "RSI_70". MACD takes only "Signal" or
    // "0".
    const double level = target.toDouble(&number);
    if (indicator == QLatin1String("RSI") && number) {
        return Lines{rsi(closes), std::vector<double>(closes.size(), level)};
    }
    if (indicator == QLatin1String("MACD") && (target == QLatin1String("Signal") || target == QLatin1String("0"))) {
        return macdLines(closes, target == QLatin1String("0"));
    }
    return std::nullopt;
}

// The last index at which the first line passed to the other side of the second, or none.
std::optional<size_t> lastCrossing(const Lines &pair) {
    const auto &[a, b] = pair;
    // Scans backwards so the newest crossing wins. A strictly negative product means a change of
    // sign, so merely touching the other line (a difference of 0) is not a crossing. The caller
    // must pass at least one value; compute passes at least two.
    for (size_t i = a.size() - 1; i >= 1; --i) {
        if ((a[i - 1] - b[i - 1]) * (a[i] - b[i]) < 0) {
            return i;
        }
    }
    return std::nullopt;
}

// ".SYMBOL_tf.INDICATOR_TARGET": a symbol holds no "_", a timeframe code no ".".
struct TopicParts {
    QString mName;
    QString mCode;
    QString mIndicator;
    QString mTarget;
};

TopicParts split(const QString &topic) {
    // For ".VNM_tf.RSI_30": rest is "tf.RSI_30", the code is "tf", rule is "RSI_30", the indicator
    // is "RSI" and the target is "30". The target keeps any further "_".
    const QString rest = topic.mid(1).section(u'_', 1);
    const QString rule = rest.section(u'.', 1);
    return {topic.mid(1).section(u'_', 0, 0), rest.section(u'.', 0, 0), rule.section(u'_', 0, 0),
            rule.section(u'_', 1)};
}

TopicEvent describe(const TopicParts &parts, const Bar &bar) {
    // The zero-padded hour and minute of the crossing bar, e.g. 09:05.
    const QString at = QStringLiteral("%1:%2")
                           .arg(dt::hour(bar.mDateTime), 2, 10, QLatin1Char('0'))
                           .arg(dt::minute(bar.mDateTime), 2, 10, QLatin1Char('0'));
    const QString subject = parts.mName + u' ' + parts.mCode;
    return {bar.mDateTime, QStringLiteral("%1 %2 crosses %3").arg(subject, parts.mIndicator, parts.mTarget),
            QStringLiteral("%1: %2 crossed %3 at %4, close %5")
                .arg(subject, parts.mIndicator, parts.mTarget, at, QString::number(bar.mClose))};
}

} // namespace

std::optional<TopicEvent> TopicWatch::latest(const QString &topic, int64_t now) {
    // A new minute may complete bars, so the cached answers of the previous minute are dropped.
    if (dt::minuteStart(now) != mMinute) {
        mMinute = dt::minuteStart(now);
        mKnown.clear();
    }
    const auto known = mKnown.find(topic);
    if (known != mKnown.end()) {
        return known->second;
    }
    // Empty results are stored too, so a topic with no event is not computed again within the
    // minute.
    return mKnown[topic] = compute(topic, now);
}

std::optional<TopicEvent> TopicWatch::compute(const QString &topic, int64_t now) {
    const TopicParts parts = split(topic);
    const auto tf = getTF(parts.mCode);
    // Topics name a symbol as the client lists it; a world symbol's wire name carries a "1".
    const SymbolSpec *instrument = mMarket.findWire(parts.mName);
    // If the name matches only as a wire name and not as the shown name, the lookup is tried again
    // with the "1" prefix of a world symbol.
    if (instrument == nullptr || instrument->mName != parts.mName) {
        instrument = mMarket.findWire(QStringLiteral("1") + parts.mName);
    }
    // Malformed topics, unknown timeframes and unknown symbols all give no event.
    if (!topic.startsWith(u'.') || !tf || instrument == nullptr) {
        return std::nullopt;
    }
    std::vector<Bar> bars;
    for (const Bar &bar :
         mMarket.barsAfter(instrument->wireName(), addDays(dt::date(now), -HISTORY_DAYS) * 1000000, now)) {
        addBar2TnBarList(bar, *tf, bars, instrument->mIsFx);
    }
    // Three bars leave two complete ones once the running bar is dropped, which is the least a
    // crossing needs.
    if (bars.size() < 3) {
        return std::nullopt;
    }
    bars.pop_back(); // the bar of the running period is not complete
    std::vector<double> closes;
    closes.reserve(bars.size());
    for (const Bar &bar : bars) {
        closes.push_back(bar.mClose);
    }
    const auto pair = lines(parts.mIndicator, parts.mTarget, closes);
    const auto at = pair ? lastCrossing(*pair) : std::nullopt;
    // Only an event of the symbol's own day is news.
    if (!at || dt::date(bars[*at].mDateTime) != dt::date(localTime(*instrument, now))) {
        return std::nullopt;
    }
    return describe(parts, bars[*at]);
}
