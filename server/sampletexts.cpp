/*
 * Builds the text feeds served beside the bars: the configuration, the symbol list, stock details,
 * a dividend adjustment record, buy signals from a ten-bar average cross, daily market analytics,
 * and a dashboard for the last index day. build derives everything from the market's aggregated
 * bars, so it needs a prepared market; each part clears and refills its own members. The dated
 * lines are kept per day and filtered on request through sinceFilter.
 */
#include "sampletexts.h"

#include "core/datetime.h"
#include "daypath.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int SIGNAL_AVERAGE = 10; // a BUY opens when the close crosses above this average
constexpr int SIGNAL_HOLD = 5;     // and its result is taken this many bars later
constexpr int SIGNAL_BARS = 160;   // the signals cover this many recent bars of their timeframe
constexpr int ANALYTICS_DAYS = 62; // trading days: within the shorter histories of most stocks
constexpr int LIST_SIZE = 3;
constexpr int DASHBOARD_SIZE = 5;
constexpr int BREAKOUT_DAYS = 20;

struct SignalKey {
    const char *mName;
    const char *mTimeframe;
    int mMinutes;
    const char *mCode; // a trade-key code, or null for the five-field form
};

// The codes of the built-in table, two codes of the configuration, and keys without a code.
constexpr std::array<SignalKey, 17> SIGNAL_KEYS{{
    {"US30", "D1", 1440, "0"},
    {"US30", "m30", 30, "1"},
    {"SPX500", "D1", 1440, "2"},
    {"SPX500", "m30", 30, "3"},
    {"NAS100", "D1", 1440, "4"},
    {"NAS100", "m30", 30, "5"},
    {"GER30", "D1", 1440, "6"},
    {"GER30", "m30", 30, "7"},
    {"VN30F1M", "D1", 1440, "8"},
    {"VN30F1M", "m30", 30, "9"},
    {"VN30F1M", "m15", 15, "14"},
    {"FPT", "D1", 1440, "17"},
    {"VNIndex", "D1", 1440, "18"},
    {"EUR-USD", "H1", 60, nullptr},
    {"XAU-USD", "D1", 1440, nullptr},
    {"BTC-USD", "H4", 240, nullptr},
    {"US30", "m15", 15, nullptr},
}};

QString signalDateTime(int64_t dateTime, int minutes) {
    // Daily bars always print 000000; intraday ones print hhmmss padded to six digits, for example
    // yyyymmdd-093000 for an m30 bar.
    const int64_t time = minutes >= 1440 ? 0 : dt::time(dateTime);
    return QStringLiteral("%1-%2").arg(dt::date(dateTime)).arg(time, 6, 10, QLatin1Char('0'));
}

QString signedNumber(double value, int decimals) {
    // Zero and positive values get a "+": 1.5 with two decimals gives "+1.50", and -0.25 gives
    // "-0.25".
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

double change(const Bar &previous, const Bar &bar) {
    // A previous close of zero or less yields no change instead of a division.
    return previous.mClose > 0 ? (bar.mClose - previous.mClose) / previous.mClose : 0.0;
}

// Daily bars by day for every Vietnamese stock.
using StockDays = std::map<QString, std::map<int64_t, Bar>>;

StockDays stockDays(SampleMarket &market) {
    StockDays out;
    for (const SymbolSpec &instrument : market.universe()) {
        if (instrument.mKind == SymbolKind::VnStock) {
            for (const Bar &bar : market.aggregatedBars(instrument.mName, 1440)) {
                // Keyed by date in a std::map, so each stock's days are ordered; a second bar on
                // the same date replaces the first.
                out[instrument.mName][dt::date(bar.mDateTime)] = bar;
            }
        }
    }
    return out;
}

// The day's change of every stock that traded on the day and the trading day before.
std::vector<std::pair<double, QString>> changesOn(const StockDays &stocks, int64_t ymd) {
    std::vector<std::pair<double, QString>> changes;
    for (const auto &[name, days] : stocks) {
        const auto it = days.find(ymd);
        // A stock's first day has no day before it and is skipped; std::prev is the stock's own
        // previous trading day.
        if (it != days.end() && it != days.begin()) {
            changes.emplace_back(change(std::prev(it)->second, it->second), name);
        }
    }
    // Descending by change; ties order by name, also descending.
    std::sort(changes.begin(), changes.end(), std::greater<>());
    return changes;
}

QStringList firstNames(const std::vector<std::pair<double, QString>> &ranked, int count, bool fromTop) {
    QStringList names;
    const auto n = static_cast<int>(ranked.size());
    for (int i = 0; i < std::min(count, n); ++i) {
        // From the bottom the list is walked backwards, weakest first.
        names << ranked[static_cast<size_t>(fromTop ? i : n - 1 - i)].second;
    }
    return names;
}

// The day's risers (or fallers) only, strongest first.
QStringList movers(const std::vector<std::pair<double, QString>> &ranked, int count, bool rising) {
    QStringList names;
    for (const QString &name : firstNames(ranked, count, rising)) {
        const auto it = std::find_if(ranked.begin(), ranked.end(), [&name](const auto &r) { return r.second == name; });
        // Candidates with the wrong sign are dropped, so fewer than count names can come back:
        // with only two risers among the top three, two names are returned.
        if (rising ? it->first > 0 : it->first < 0) {
            names << name;
        }
    }
    return names;
}

// One analytics line of a market day: its strongest risers and fallers, the share of advancing
// stocks, and a condition flag from the index's move.
QString analyticsLine(const StockDays &stocks, const Bar &previousIndex, const Bar &index) {
    const int64_t ymd = dt::date(index.mDateTime);
    const auto ranked = changesOn(stocks, ymd);
    if (ranked.empty()) {
        return {};
    }
    const auto advancing = std::count_if(ranked.begin(), ranked.end(), [](const auto &r) { return r.first > 0; });
    // Advancing share per thousand: 12 of 40 stocks give 300.
    const long strength = std::lround(1000.0 * static_cast<double>(advancing) / static_cast<double>(ranked.size()));
    const double indexChange = change(previousIndex, index);
    QStringList fields{QString::number(ymd),
                       QStringLiteral("b;") + movers(ranked, LIST_SIZE, true).join(QLatin1Char(';')),
                       QStringLiteral("s;") + movers(ranked, LIST_SIZE, false).join(QLatin1Char(';')),
                       QStringLiteral("ts;") + QString::number(strength)};
    // An index move beyond 1 % either way sets the flag; otherwise "mw" marks breadth under 300,
    // and a quiet day gets no flag.
    if (indexChange < -0.01) {
        fields << QStringLiteral("ds");
    } else if (indexChange > 0.01) {
        fields << QStringLiteral("mk");
    } else if (strength < 300) {
        fields << QStringLiteral("mw");
    }
    return fields.join(QLatin1Char('|'));
}

struct DashboardRanks {
    std::vector<std::pair<double, QString>> mWeekly; // change over five trading days
    std::vector<std::pair<double, QString>> mVolume; // the day's volume against its 20-day average
    QStringList mBreakouts;                          // closes above the highest of 20 days
    QStringList mBreakdowns;                         // closes below the lowest of 20 days
};

DashboardRanks rankForDashboard(const StockDays &stocks, int64_t ymd) {
    DashboardRanks ranks;
    for (const auto &[name, days] : stocks) {
        const auto it = days.find(ymd);
        // Twenty earlier days are required, so every std::prev below, up to 20 steps, stays inside
        // the map.
        if (it == days.end() || std::distance(days.begin(), it) < BREAKOUT_DAYS) {
            continue;
        }
        const Bar &bar = it->second;
        // High, low and volume come from the twenty previous days, not counting the day itself.
        double high = 0, low = 1e300, volumes = 0;
        for (int k = 1; k <= BREAKOUT_DAYS; ++k) {
            const Bar &back = std::prev(it, k)->second;
            high = std::max(high, back.mClose);
            low = std::min(low, back.mClose);
            volumes += static_cast<double>(back.mVol);
        }
        ranks.mWeekly.emplace_back(change(std::prev(it, 5)->second, bar), name);
        // Volume against its 20-day average: 2000 against a total of 20000 gives 2.0. The max with
        // 1 avoids a division by zero.
        ranks.mVolume.emplace_back(static_cast<double>(bar.mVol) * BREAKOUT_DAYS / std::max(volumes, 1.0), name);
        // Strict comparisons, and the else makes the two lists exclusive.
        if (bar.mClose > high) {
            ranks.mBreakouts << name;
        } else if (bar.mClose < low) {
            ranks.mBreakdowns << name;
        }
    }
    std::sort(ranks.mWeekly.begin(), ranks.mWeekly.end(), std::greater<>());
    std::sort(ranks.mVolume.begin(), ranks.mVolume.end(), std::greater<>());
    return ranks;
}

// "dashboard", the day, then the eight lists, each its name, ":" and names separated by ",".
QString dashboardText(const StockDays &stocks, int64_t ymd) {
    const auto daily = changesOn(stocks, ymd);
    const DashboardRanks ranks = rankForDashboard(stocks, ymd);
    const auto list = [](const char *name, const QStringList &names) {
        return QString::fromLatin1(name) + QLatin1Char(':') + names.join(QLatin1Char(','));
    };
    // Joined with "|" as "dashboard" plus the day, then "d1up:A,B" and the other lists; lowvol
    // starts from the lowest ratio.
    return QStringList{QStringLiteral("dashboard") + QString::number(ymd),
                       list("d1up", firstNames(daily, DASHBOARD_SIZE, true)),
                       list("d1down", firstNames(daily, DASHBOARD_SIZE, false)),
                       list("w1up", firstNames(ranks.mWeekly, DASHBOARD_SIZE, true)),
                       list("w1down", firstNames(ranks.mWeekly, DASHBOARD_SIZE, false)),
                       list("highvol", firstNames(ranks.mVolume, LIST_SIZE, true)),
                       list("lowvol", firstNames(ranks.mVolume, LIST_SIZE, false)),
                       list("breakout", ranks.mBreakouts),
                       list("breakdown", ranks.mBreakdowns)}
        .join(QLatin1Char('|'));
}

QStringList sinceFilter(const std::vector<DatedLine> &lines, int64_t fromYmd, bool inclusive) {
    QStringList out;
    for (const DatedLine &line : lines) {
        // inclusive decides whether lines of fromYmd itself are kept.
        if (line.mYmd > fromYmd || (inclusive && line.mYmd == fromYmd)) {
            out << line.mText;
        }
    }
    return out;
}

} // namespace

void SampleTexts::build(SampleMarket &market, int64_t stampYmd) {
    mConfStamp = stampYmd;
    mAppConf = appConfFor(stampYmd);
    mSymlist = symlistFor(market.universe());
    mSyminfo = syminfoFor(market.universe());
    buildAdjustments(market);
    buildSignals(market);
    buildAnalytics(market);
}

QString SampleTexts::appConfFor(int64_t stampYmd) {
    // stampYmd is the first line of the configuration text.
    QStringList lines{QString::number(stampYmd),
                      QStringLiteral("# Tessaro configuration of the development data server"),
                      QStringLiteral("relay:dev1,dev2"),
                      QStringLiteral("min_version:0.1.0"),
                      QStringLiteral("cur_version_desktop:0.1.0"),
                      QStringLiteral("trade_key:17-FPT|D1|BUY"),
                      QStringLiteral("trade_key:18-VNIndex|D1|BUY")};
    // Sections are named as the client writes its indicators' full names with default parameters;
    // the two overlays have no full name and go by their names.
    const std::vector<std::pair<const char *, QStringList>> topics{
        {"MACD(9,12,26)", {"MACD_Signal", "MACD_0"}},
        {"RSI(20)", {"RSI_70", "RSI_30", "RSI_Number"}},
        {"ADX(20)", {"ADX_25", "DMPlus_DMMinus"}},
        {"Standard Deviation(40)", {"STD_Number"}},
        {"CCI(20)", {"CCI_100", "CCI_Number"}},
        {"Momentum(20)", {"Momentum_0"}},
        {"Stoch(10,5)", {"Stoch_80", "Stoch_20"}},
        {"Trend", {"Trend"}},
        {"Parabolic SAR", {"SAR"}},
        {"Pivot Point(10)", {"Pivot"}},
        {"MA20x2", {"MA20_MA50"}},
    };
    for (const auto &[name, keys] : topics) {
        lines << QStringLiteral("Topic:") + QString::fromLatin1(name);
        lines << keys;
    }
    // The text ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray SampleTexts::symlistFor(const std::vector<SymbolSpec> &universe) {
    QStringList names;
    for (const SymbolSpec &instrument : universe) {
        names << instrument.wireName();
    }
    // Wire names, comma separated, as Latin-1 bytes.
    return names.join(QLatin1Char(',')).toLatin1();
}

QByteArray SampleTexts::syminfoFor(const std::vector<SymbolSpec> &universe) {
    // The browser lists every line of this file among the stocks, so it holds the stocks only.
    QStringList lines;
    for (const SymbolSpec &instrument : universe) {
        if (instrument.mKind == SymbolKind::VnStock) {
            lines << QStringList{instrument.mName, instrument.mDescription, instrument.mExchange, instrument.mSector,
                                 instrument.mGroup}
                         .join(QLatin1Char(','));
        }
    }
    // Encoded as UTF-8, unlike the symbol list.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// One record for the dividend stock (the reference price of its last bar before the ex-date) and
// one in the four-part form for a stock whose history needs no change.
void SampleTexts::buildAdjustments(SampleMarket &market) {
    // Cleared so that a rebuild does not add a second record.
    mAdjustments.clear();
    const int64_t exDate = market.dividendYmd();
    const auto lastCloseBefore = [&market, exDate](const QString &name) -> std::optional<double> {
        std::optional<double> close;
        for (const Bar &bar : market.aggregatedBars(name, 1440)) {
            // Keeps the close of the last bar before the ex-date, in the order the bars come.
            if (dt::date(bar.mDateTime) < exDate) {
                close = bar.mClose;
            }
        }
        return close;
    };
    const auto dividendClose = lastCloseBefore(QString::fromLatin1(DIVIDEND_STOCK));
    const auto otherClose = lastCloseBefore(QStringLiteral("FPT"));
    // No record when either stock has no day before the ex-date.
    if (!dividendClose || !otherClose) {
        return;
    }
    // The close reduced by 10 %: 50 gives "45.00".
    const QString reference = QString::number(*dividendClose * 0.9, 'f', 2);
    const QString other = QString::number(*otherClose, 'f', 2);
    // Renders as the ex-date, then ";", the dividend stock, its reference and FPT's close; then
    // ";FPT", the close, 0, and the close again. The single %4 fills both places.
    mAdjustments.push_back({exDate, QStringLiteral("%1;%2,%3;FPT,%4,0,%4")
                                        .arg(exDate)
                                        .arg(QString::fromLatin1(DIVIDEND_STOCK), reference, other)});
}

void SampleTexts::buildSignals(SampleMarket &market) {
    mSignals.clear();
    for (const SignalKey &key : SIGNAL_KEYS) {
        const QString name = QString::fromLatin1(key.mName);
        const SymbolSpec *instrument = nullptr;
        for (const SymbolSpec &s : market.universe()) {
            // No early break: the last spec with the name wins.
            instrument = s.mName == name ? &s : instrument;
        }
        if (instrument == nullptr) {
            continue;
        }
        const std::vector<Bar> bars = market.aggregatedBars(name, key.mMinutes);
        // Keys with a code use it as the prefix; the others use the wire name, the timeframe and
        // BUY.
        const QString prefix =
            key.mCode != nullptr
                ? QString::fromLatin1(key.mCode)
                : QStringLiteral("%1|%2|BUY").arg(instrument->wireName(), QString::fromLatin1(key.mTimeframe));
        const auto n = static_cast<int>(bars.size());
        double sum = 0;
        // Rolling sum: from i = 10 on it covers bars i-9 to i, the current close included.
        for (int i = 0; i < n; ++i) {
            sum += bars[static_cast<size_t>(i)].mClose;
            if (i >= SIGNAL_AVERAGE) {
                sum -= bars[static_cast<size_t>(i - SIGNAL_AVERAGE)].mClose;
            }
            // The first eleven bars are skipped, and so is every bar older than the last 160.
            if (i <= SIGNAL_AVERAGE || i < n - SIGNAL_BARS) {
                continue;
            }
            const double average = sum / SIGNAL_AVERAGE;
            const Bar &bar = bars[static_cast<size_t>(i)];
            // A cross: the previous close is at or below the average and the current close is
            // above it.
            if (!(bars[static_cast<size_t>(i - 1)].mClose <= average && bar.mClose > average)) {
                continue;
            }
            const QString head =
                prefix + QLatin1Char('|') + signalDateTime(bar.mDateTime, key.mMinutes) + QLatin1Char('|');
            // The open line, ending in "N", is dated on the signal bar; the result line is dated
            // on the exit bar five bars later, and is written only when that bar exists.
            mSignals.push_back({dt::date(bar.mDateTime), head + QStringLiteral("N")});
            if (i + SIGNAL_HOLD < n) {
                const Bar &exit = bars[static_cast<size_t>(i) + SIGNAL_HOLD];
                mSignals.push_back(
                    {dt::date(exit.mDateTime), head + signedNumber(exit.mClose - bar.mClose, instrument->mDecimals)});
            }
        }
    }
    // A stable sort by day keeps, within each day, the key order and the bar order.
    std::stable_sort(mSignals.begin(), mSignals.end(),
                     [](const DatedLine &a, const DatedLine &b) { return a.mYmd < b.mYmd; });
}

void SampleTexts::buildAnalytics(SampleMarket &market) {
    mAnalytics.clear();
    mDashboard.clear();
    mDashboardYmd = 0;
    const StockDays stocks = stockDays(market);
    const std::vector<Bar> index = market.aggregatedBars(QStringLiteral("VNIndex"), 1440);
    const auto count = static_cast<int>(index.size());
    // The last 62 index days, starting at 1 so a previous bar exists: with 100 bars, i starts at
    // 38.
    for (int i = std::max(1, count - ANALYTICS_DAYS); i < count; ++i) {
        const QString line = analyticsLine(stocks, index[static_cast<size_t>(i - 1)], index[static_cast<size_t>(i)]);
        // Days on which no stock has a change are skipped.
        if (!line.isEmpty()) {
            mAnalytics.push_back({dt::date(index[static_cast<size_t>(i)].mDateTime), line});
        }
    }
    // The dashboard needs at least two index bars and covers the last index day.
    if (count >= 2) {
        mDashboardYmd = dt::date(index.back().mDateTime);
        mDashboard = dashboardText(stocks, mDashboardYmd);
    }
}

QStringList SampleTexts::adjustmentsAfter(int64_t fromYmd) const {
    // Adjustments are strictly after the day; signals and analytics below include it.
    return sinceFilter(mAdjustments, fromYmd, false);
}

QStringList SampleTexts::signalsSince(int64_t fromYmd) const {
    return sinceFilter(mSignals, fromYmd, true);
}

QStringList SampleTexts::analyticsSince(int64_t fromYmd) const {
    return sinceFilter(mAnalytics, fromYmd, true);
}
