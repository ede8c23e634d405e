/*
 * Labels analytics days with a market stage, taken from the strength values of the newest
 * STAGE_LINES lines. computeMarketStages walks the series from its newest entry back to index
 * FIRST_LABELLED. stageOf decides from the day's own value, and for middle values also from what
 * scanBack finds in up to SCAN_DAYS steps before that day. Days without a label are absent from
 * the map.
 */
#include "marketstages.h"

#include "analyticsline.h"
#include "core/translations.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype STAGE_LINES = 500;
constexpr size_t MIN_VALUES = 40;
constexpr size_t FIRST_LABELLED = 31;
constexpr int SCAN_DAYS = 30;

struct DayValue {
    int day = 0;
    double value = 0.0;
};

std::vector<DayValue> strengthSeries(const QStringList &analytics) {
    std::vector<DayValue> series;
    // With 700 lines the loop starts at index 200; lines lacking a day or a strength are skipped.
    for (qsizetype i = std::max<qsizetype>(0, analytics.size() - STAGE_LINES); i < analytics.size(); ++i) {
        const AnalyticsLine line = parseAnalyticsLine(analytics[i]);
        if (line.day && line.strength) {
            series.push_back({*line.day, *line.strength});
        }
    }
    return series;
}

// The scan back from one day: the balance of falling against rising steps, the highest and the
// lowest value seen and how far back the lowest was.
struct Scan {
    int balance = 0;
    double highest = 0.0;
    double lowest = 1.0;
    int lowestAt = -1;
};

Scan scanBack(const std::vector<DayValue> &v, size_t i) {
    Scan scan;
    // For any i from 31 up, i - j stays above 1 for all 30 steps, so the earliest value read is
    // v[1].
    for (int j = 0; j<SCAN_DAYS &&static_cast<int>(i) - j> 1; ++j) {
        const double e = v[i - static_cast<size_t>(j)].value;
        const double f = v[i - static_cast<size_t>(j) - 1].value;
        // A step where the value held or rose from the day before subtracts one; a drop adds one.
        scan.balance += e >= f ? -1 : 1;
        if (e > scan.highest) {
            scan.highest = e;
            if (e > 0.8) {
                break;
            }
        }
        if (e < scan.lowest) {
            scan.lowest = e;
            scan.lowestAt = j;
            if (e < 0.2) {
                break;
            }
        }
    }
    return scan;
}

QString stageOf(const std::vector<DayValue> &v, size_t i) {
    const double value = v[i].value;
    if (value > 0.79) {
        return text(u"msg", u"sell_stage");
    }
    if (value < 0.21) {
        return text(u"msg", u"bottoming_stage");
    }
    const Scan scan = scanBack(v, i);
    const bool lowRecently = scan.lowestAt >= 1 && scan.lowestAt <= 4 && scan.lowest < 0.3;
    // For example, a value of 0.35 with balance -3 and a low of 0.25 two steps back is a buy
    // stage.
    if (value <= 0.4 && scan.balance < 0 && (scan.lowest < 0.2 || lowRecently)) {
        return text(u"msg", u"buy_stage");
    }
    if (value > 0.4 && value < 0.65 && scan.balance > 0 && scan.highest > 0.8 && scan.lowest > 0.4) {
        return text(u"msg", u"bulltrap_stage");
    }
    return {};
}

} // namespace

std::map<int, QString> computeMarketStages(const QStringList &analytics) {
    std::map<int, QString> stages;
    const std::vector<DayValue> v = strengthSeries(analytics);
    if (v.size() <= MIN_VALUES) {
        return stages;
    }
    // When two entries share a day, the older entry's non-empty label wins, because it is written
    // last.
    for (size_t i = v.size() - 1; i >= FIRST_LABELLED; --i) {
        const QString stage = stageOf(v, i);
        if (!stage.isEmpty()) {
            stages[v[i].day] = stage;
        }
    }
    return stages;
}
