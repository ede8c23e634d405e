/*
 * Keeps bars of one symbol on several timeframes and derives price levels from their Trend lines.
 * loadData takes new one-minute bars from the symbol and folds them into the longer timeframes,
 * then each series updates its indicators. The new minutes are either the live ones since the last
 * known minute or, when those cannot be matched, the tails of the history files. getLevels loads
 * first and returns a timeframe's cached levels when nothing changed. Otherwise it collects Trend
 * values of that timeframe and of neighbouring ones, plus the last hourly moving average.
 * checkAgainstCharts resets every series' indicators when a chart's own Trend drifts from the
 * finder's.
 */
#include "symlevels.h"

#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/stindicator.h"
#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/barfile.h"
#include "core/historyappend.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolfile.h"
#include "core/symbolwindow.h"
#include "core/timeframe.h"
#include "core/windowregistry.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int M15 = 15;
constexpr int HOURLY = 60;
// The period of the Moving Average added to the 60-minute series; its last value becomes the final
// level of every list.
constexpr int HOURLY_AVERAGE_PERIOD = 40;
// The chart's own "Trend" needs this many values before the finder is compared with it.
constexpr size_t MIN_COMPARED_VALUES = 86;
// The largest relative gap tolerated between the finder's and a chart's second-to-last Trend
// values: 0.002 is 0.2 %.
constexpr double MAX_DRIFT = 0.002;

const QString TREND = QStringLiteral("Trend");
const QString MOVING_AVERAGE = QStringLiteral("Moving Average");

// The indicator is looked up by its name, so only one called Trend counts. Gives null when it is
// absent or has no value series.
const std::vector<double> *trendOf(const SymTF &series) {
    const SymbolIndicator *trend = series.getIndicator(TREND);
    return trend != nullptr ? trend->valueSeries() : nullptr;
}

// The value k slots from the end, or none when the series is shorter or the slot is empty.
std::optional<double> fromEnd(const std::vector<double> *values, size_t k) {
    // k counts from the end, with 1 being the last slot; the callers here pass 1 or 2.
    if (values == nullptr || values->size() < k) {
        return std::nullopt;
    }
    const double value = (*values)[values->size() - k];
    return std::isnan(value) ? std::nullopt : std::optional(value);
}

// Out-of-range indices, negative ones included, and empty slots add nothing, so callers may pass
// computed offsets without checking them.
void addLevel(std::vector<double> &levels, const std::vector<double> &line, int64_t index) {
    if (index >= 0 && static_cast<size_t>(index) < line.size() && !std::isnan(line[static_cast<size_t>(index)])) {
        levels.push_back(line[static_cast<size_t>(index)]);
    }
}

// An aggregated series that grew past the cap starts again from its last bars.
void capSeries(SymTF &series) {
    // Trimming moves every bar to a new slot, so the indicators' stored slots no longer match the
    // bars and must be reset.
    if (series.mBars.size() > LEVELS_MAX_BARS) {
        series.mBars.keepLast(LEVELS_KEPT_BARS);
        series.resetIndicators();
    }
}

void foldInto(SymTF &series, int tf, const std::vector<Bar> &bars, bool isFx) {
    series.mBars.editTail([&](std::vector<Bar> &list) {
        for (const Bar &bar : bars) {
            addBar2TnBarList(bar, tf, list, isFx);
        }
    });
    capSeries(series);
}

// The whole records at the end of a history file, at most maxBytes of them. The file comes from
// disk, where a crash may have torn its tail: only whole records from its start are read, every
// record is checked, and an unreadable file gives none.
std::optional<std::vector<Bar>> readTailRecords(const QString &name, const QString &suffix, qint64 maxBytes) {
    const std::optional<QString> path = symbolFilePath(name, suffix);
    if (!path) {
        return std::nullopt;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        spdlog::error("levels {}: cannot open {}: {}", name, *path, file.errorString());
        return std::nullopt;
    }
    // Example: a file of ten records plus part of an eleventh gives whole = ten records. With
    // maxBytes of four records, the read starts after the sixth record and takes the last four
    // whole ones. The torn part is never read.
    const qint64 whole = file.size() - file.size() % BAR_RECORD_SIZE;
    const qint64 count = std::min(whole, maxBytes);
    // count is zero or less for a file shorter than one record or for a non-positive maxBytes. A
    // failed seek is reported the same way.
    if (count <= 0 || !file.seek(whole - count)) {
        spdlog::error("levels {}: {} holds no whole record", name, *path);
        return std::nullopt;
    }
    std::vector<Bar> bars = readBars(file, count);
    if (bars.empty()) {
        spdlog::error("levels {}: no valid bar in the tail of {}", name, *path);
        return std::nullopt;
    }
    return bars;
}

bool hasQuarterFile(const QString &name) {
    const std::optional<QString> path = symbolFilePath(name, M15_SUFFIX);
    return path && QFile::exists(*path);
}

// The ".m15" file may lag the one-minute file (a download held back while the one-minute file
// grew): brought up to date first, its quarters give the longer timeframes every minute.
void catchUpQuarters(const QString &name, bool isFx) {
    const std::optional<QString> m1 = symbolFilePath(name);
    const std::optional<QString> m15 = symbolFilePath(name, M15_SUFFIX);
    // A failure is only logged; the caller still reads whatever the m15 file holds.
    if (m1 && m15 && !catchUpFifteen(*m1, *m15, isFx)) {
        spdlog::error("levels {}: the m15 file could not catch up with the one-minute file", name);
    }
}

} // namespace

SymLevels::SymLevels(QString name)
    : mName(std::move(name)) {}

void SymLevels::createSeries() {
    // Runs on the first loadData. Each timeframe of TF_MINUTES gets a Trend bound to its own
    // series, and the 60-minute one also gets the moving average that getLevels reads.
    for (const int tf : TF_MINUTES) {
        SymTF &series = mSymTFs[tf];
        auto trend = std::make_unique<STIndicator>();
        trend->setSymTF(&series);
        series.mTfIndicators.push_back(std::move(trend));
        if (tf == HOURLY) {
            auto average = std::make_unique<MAIndicator>();
            average->mPeriod = HOURLY_AVERAGE_PERIOD;
            average->setSymTF(&series);
            series.mTfIndicators.push_back(std::move(average));
        }
    }
}

Symbol *SymLevels::findSymbol() const {
    for (Symbol *symbol : appData.symbols()) {
        if (symbol != nullptr && symbol->mName == mName) {
            return symbol;
        }
    }
    return nullptr;
}

std::vector<Bar> SymLevels::newMinutes(const Symbol &symbol, int64_t lastKnown) const {
    const std::vector<Bar> &minutes = symbol.mT1Bars;
    // Needs a non-empty mT1Bars, which loadData checks. A last-known minute older than the first
    // held minute, or absent from the held minutes, gives none, and loadData then refills from the
    // files.
    if (lastKnown < minutes.front().mDateTime) {
        return {};
    }
    // The known minute is taken again: a live update may have changed it since.
    const auto from = [&](size_t k) {
        return std::vector<Bar>(minutes.begin() + static_cast<std::ptrdiff_t>(k), minutes.end());
    };
    // The common case, one new minute since the last call, is matched without a scan. Example:
    // with the minutes ending 10:04, 10:05 and lastKnown 10:04, both are returned. takeMinutes
    // then replaces the stored 10:04 before adding 10:05.
    if (minutes.size() >= 2 && minutes[minutes.size() - 2].mDateTime == lastKnown) {
        return from(minutes.size() - 2);
    }
    for (size_t k = 0; k < minutes.size(); ++k) {
        if (minutes[k].mDateTime == lastKnown) {
            return from(k);
        }
    }
    return {};
}

int SymLevels::loadData() {
    Symbol *symbol = findSymbol();
    if (symbol == nullptr) {
        spdlog::error("no symbol found: {}", mName);
        return LEVELS_CANNOT_RUN;
    }
    // A chart on one minute draws mT1Bars and never fills mTnBars: its drawn bars tell whether the
    // main bars are loaded.
    if (symbol->getDrawBars().empty() || symbol->mT1Bars.empty()) {
        spdlog::error("wait, main bars not loaded yet!");
        return LEVELS_CANNOT_RUN;
    }
    if (mSymTFs.empty()) {
        createSeries();
    }
    // The one-minute series holds the newest bar taken; while it holds none, lastKnown is 0.
    const std::vector<Bar> &known = mSymTFs.at(1).mBars;
    const int64_t lastKnown = known.empty() ? 0 : known.back().mDateTime;
    // Quarters that appear after a refill found no m15 file force a full refill, even when no new
    // minute came, because newMinutes is then skipped.
    const bool quartersArrived = mQuartersAwaited && hasQuarterFile(mName);
    if (lastKnown == symbol->mT1Bars.back().mDateTime && !quartersArrived) {
        return LEVELS_UNCHANGED;
    }
    // Any change drops every cached level list; on the first load there are none to drop.
    if (lastKnown != 0) {
        for (auto &[tf, series] : mSymTFs) {
            series.mLevels.reset();
        }
    }
    const std::vector<Bar> minutes = quartersArrived ? std::vector<Bar>{} : newMinutes(*symbol, lastKnown);
    if (minutes.empty()) {
        if (!refillFromFiles(*symbol)) {
            return LEVELS_CANNOT_RUN;
        }
    } else {
        takeMinutes(minutes, false, symbol->isFx());
    }
    // Reached after either path. After a refill the indicators were just reset, so this call
    // recomputes them from the new bars.
    updateIndicators();
    return LEVELS_TOOK_BARS;
}

bool SymLevels::refillFromFiles(Symbol &symbol) {
    for (Symbol *other : appData.symbols()) {
        if (other != nullptr && other->mName == mName) {
            // Every symbol of this name runs save2File before the file tails are read below.
            other->save2File();
        }
    }
    spdlog::debug("load data from file for levels");
    // Both files are read before any series changes, so an unreadable one-minute file leaves the
    // finder as it was.
    const std::optional<std::vector<Bar>> minutes = readTailRecords(mName, {}, LEVELS_M1_TAIL_BYTES);
    if (!minutes) {
        return false;
    }
    const bool fx = symbol.isFx();
    // Decided here once per refill; while it is set, loadData watches for the m15 file to appear.
    mQuartersAwaited = !hasQuarterFile(mName);
    std::optional<std::vector<Bar>> quarters;
    if (mQuartersAwaited) {
        spdlog::info("levels {}: no m15 file yet; the timeframes from 15 minutes wait for its download", mName);
    } else {
        catchUpQuarters(mName, fx);
        quarters = readTailRecords(mName, M15_SUFFIX, LEVELS_M15_TAIL_BYTES);
    }
    // From the files, the minutes feed only the one-minute series and the timeframes under 15
    // minutes. The longer timeframes come from the quarters.
    takeMinutes(*minutes, true, fx);
    if (quarters) {
        takeQuarters(*quarters, fx);
    } else if (!mQuartersAwaited) {
        spdlog::error("levels {}: the timeframes from 15 minutes keep their bars", mName);
    }
    // Every timeframe's indicators restart, because the bars beneath them were replaced or
    // refolded.
    resetIndicators();
    return true;
}

void SymLevels::takeMinutes(const std::vector<Bar> &minutes, bool fromFile, bool isFx) {
    for (auto &[tf, series] : mSymTFs) {
        if (tf == 1) {
            if (fromFile) {
                series.mBars.assign(minutes.end() -
                                        static_cast<std::ptrdiff_t>(std::min(minutes.size(), LEVELS_KEPT_BARS)),
                                    minutes.end());
            } else {
                // The first of minutes is the stored last minute taken again (see newMinutes). The
                // stored copy is dropped before appending so that the minute is not held twice.
                series.mBars.pop_back();
                series.mBars.append(minutes.begin(), minutes.end());
            }
        } else if (!fromFile || tf < M15) {
            // Live minutes feed every timeframe. File minutes reach here only for timeframes under
            // 15 minutes; takeQuarters refills the rest.
            foldInto(series, tf, minutes, isFx);
        }
    }
}

void SymLevels::takeQuarters(const std::vector<Bar> &quarters, bool isFx) {
    for (auto &[tf, series] : mSymTFs) {
        if (tf == M15) {
            series.mBars.assign(quarters.end() -
                                    static_cast<std::ptrdiff_t>(std::min(quarters.size(), LEVELS_KEPT_BARS)),
                                quarters.end());
        } else if (tf > M15) {
            // Started afresh: bars folded from live minutes meanwhile would make the older quarters
            // look out of order.
            series.mBars.clear();
            foldInto(series, tf, quarters, isFx);
        }
    }
}

void SymLevels::updateIndicators() {
    for (auto &[tf, series] : mSymTFs) {
        series.updateIndicators();
    }
}

void SymLevels::resetIndicators() {
    for (auto &[tf, series] : mSymTFs) {
        series.resetIndicators();
    }
}

std::vector<double> SymLevels::getLevels(int tf) {
    const int loaded = loadData();
    const auto found = mSymTFs.find(tf);
    // The load runs on every call. The cache is used only when the load reported LEVELS_UNCHANGED
    // and this timeframe has levels stored; any other result recomputes them.
    if (loaded == LEVELS_UNCHANGED && found != mSymTFs.end() && found->second.mLevels) {
        return *found->second.mLevels;
    }
    if (found == mSymTFs.end()) {
        return {};
    }
    SymTF &series = found->second;
    const size_t n = series.mBars.size();
    if (n < LEVELS_MIN_BARS) {
        spdlog::debug("few bars... {}", n);
        return {};
    }
    checkAgainstCharts();
    const std::vector<double> *line = trendOf(series);
    // The Trend must have exactly one slot per bar, because the indices below count back from the
    // bar count.
    if (line == nullptr || line->size() != n) {
        spdlog::error("levels {}: the Trend of {} minutes does not cover its bars", mName, tf);
        return {};
    }
    std::vector<double> levels;
    addLevel(levels, *line, static_cast<int64_t>(n) - 2);
    // run is the magnitude of getSTLength at the last bar; below 3, the slot run + 1 from the end
    // is added too. Example: with n = 500, the second-to-last slot 498 comes first, then run 2
    // adds slot 497, while run 0 adds the last slot 499.
    const int run = std::abs(series.getSTLength(static_cast<int>(n) - 1));
    if (run < 3) {
        addLevel(levels, *line, static_cast<int64_t>(n) - run - 1);
    }
    addOtherTimeframes(tf, levels);
    // Taken from the 60-minute series whatever tf is asked for; skipped when its last slot is
    // empty.
    const SymbolIndicator *average = mSymTFs.at(HOURLY).getIndicator(MOVING_AVERAGE);
    if (const std::optional<double> last = fromEnd(average != nullptr ? average->valueSeries() : nullptr, 1)) {
        levels.push_back(*last);
    }
    // Stored as the cache that the next unchanged load returns.
    series.mLevels = levels;
    return levels;
}

void SymLevels::checkAgainstCharts() {
    if (appData.mMdiController == nullptr) {
        return;
    }
    for (SymbolWindow *window : appData.mMdiController->windows()) {
        Symbol *symbol = window != nullptr ? window->symbol() : nullptr;
        if (symbol == nullptr || symbol->mName != mName) {
            continue;
        }
        const SymbolIndicator *mainTrend = symbol->getIndicator(TREND);
        const std::vector<double> *mainLine = mainTrend != nullptr ? mainTrend->valueSeries() : nullptr;
        const auto series = mSymTFs.find(window->windowTF());
        // Charts whose Trend has fewer than MIN_COMPARED_VALUES slots, or whose timeframe the
        // finder lacks, are skipped.
        if (mainLine == nullptr || mainLine->size() < MIN_COMPARED_VALUES || series == mSymTFs.end()) {
            continue;
        }
        const std::optional<double> own = fromEnd(trendOf(series->second), 2);
        const std::optional<double> chart = fromEnd(mainLine, 2);
        if (!own || !chart) {
            continue;
        }
        // Example: own 100.3 against chart 100 gives 1.003, a drift of 0.003 over MAX_DRIFT, so
        // the series restart. A NaN ratio fails the test and the chart is skipped.
        const double ratio = *own / *chart;
        if (!(std::abs(ratio - 1.0) > MAX_DRIFT)) {
            continue;
        }
        spdlog::debug("{} st does not match with main {}, reset", mName, ratio);
        const std::vector<Bar> &drawn = symbol->getDrawBars();
        const std::vector<Bar> &ownBars = series->second.mBars;
        // Only logs how the third- and second-to-last bars of the chart and of the finder differ;
        // the reset follows either way.
        for (const size_t k : {size_t{3}, size_t{2}}) {
            if (drawn.size() >= k && ownBars.size() >= k) {
                const QString differences = drawn[drawn.size() - k].compareWith(ownBars[ownBars.size() - k]);
                if (!differences.isEmpty()) {
                    spdlog::debug("i-{} {}", k, differences);
                }
            }
        }
        // Resets and recomputes every timeframe, not only the compared one, and stops at the first
        // mismatching chart.
        resetIndicators();
        updateIndicators();
        return;
    }
}

void SymLevels::addOtherTimeframes(int tf, std::vector<double> &levels) const {
    bool support = false;
    bool resistance = false;
    // Upwards through the longer timeframes, then downwards through the shorter ones, nearest first.
    const auto visit = [&](int other) {
        const SymTF &series = mSymTFs.at(other);
        const size_t k = series.mBars.size();
        const std::vector<double> *line = trendOf(series);
        if (k < LEVELS_KEPT_BARS || line == nullptr || line->size() != k) {
            return false;
        }
        const int run = series.getSTLength(static_cast<int>(k) - 1);
        const auto last = static_cast<int64_t>(k) - 1;
        // A positive run gives a support level: the last slot and, for run 1 or 2, the slot run
        // back. Example: with k = 300 and run 2, it adds slots 299 and 297.
        if (!support && run > 0) {
            addLevel(levels, *line, last);
            if (run < 3) {
                addLevel(levels, *line, last - run);
            }
            support = true;
        }
        // A negative run gives a resistance level; run -1 or -2 also adds last + run, for example
        // 298 for run -1 with k = 300. Run 0 gives neither.
        if (!resistance && run < 0) {
            addLevel(levels, *line, last);
            if (run >= -2) {
                addLevel(levels, *line, last + run);
            }
            resistance = true;
        }
        // Returning true keeps walking; it turns false once both a support and a resistance have
        // been added.
        return !(support && resistance);
    };
    const auto position = std::find(TF_MINUTES.begin(), TF_MINUTES.end(), tf);
    // A tf absent from TF_MINUTES adds nothing.
    if (position == TF_MINUTES.end()) {
        return;
    }
    for (auto up = position + 1; up != TF_MINUTES.end() && visit(*up);) {
        ++up;
    }
    if (support && resistance) {
        return;
    }
    // The downward walk starts at the entry just before tf, and only runs when the upward walk
    // left a side unfound.
    for (auto down = position; down != TF_MINUTES.begin() && visit(*(down - 1));) {
        --down;
    }
}

// Creates the finder for a name on its first request and keeps it in appData.mSymLevels, so later
// calls get the same object with its series and cache.
SymLevels &symLevelsOf(const QString &name) {
    std::shared_ptr<SymLevels> &levels = appData.mSymLevels[name];
    if (!levels) {
        levels = std::make_shared<SymLevels>(name);
    }
    return *levels;
}
