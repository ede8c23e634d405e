/*
 * Gives line alerts the price a drawn line has at a bar time. drawingOf finds the drawing in a
 * per-symbol store kept in mDrawings, seriesOf picks the bars of the alert's timeframe, and
 * linePriceAt reads the line on them. levelAt and levelNow both go through priceOn. priceOn and
 * exists catch any exception, log it, and answer with no value or false. The first lookup of a
 * symbol connects its store's changed signal to onChanged through mReceiver.
 */
#include "chart/linelevels.h"

#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/logging.h"
#include "core/symbol.h"

#include <spdlog/spdlog.h>

#include <span>
#include <vector>

namespace {

// The bars of tf minutes of the symbol: a window's of that timeframe as it draws them, else the
// longest one-minute series of the symbol, folded to tf into `folded`.
std::span<const Bar> seriesOf(const QString &symbol, int tf, std::vector<Bar> &folded) {
    // The symbol's longest one-minute series, kept as the fallback while the loop looks for a
    // window already on tf.
    const Symbol *minutes = nullptr;
    for (Symbol *candidate : appData.symbols()) {
        if (candidate->mName != symbol) {
            continue;
        }
        // A window on tf returns its own bars at once, the series that chart draws. A tf of 1 or
        // less always reads one-minute bars.
        if (tf > 1 && candidate->mTF == tf && !candidate->mTnBars.empty()) {
            return candidate->mTnBars;
        }
        if (minutes == nullptr || candidate->mT1Bars.size() > minutes->mT1Bars.size()) {
            minutes = candidate;
        }
    }
    if (minutes == nullptr) {
        return {};
    }
    if (tf <= 1) {
        return minutes->mT1Bars;
    }
    // isFx chooses how addBar2TnBarList folds this symbol's bars. The result lives in the caller's
    // vector, so the returned span is valid only while folded is.
    const bool world = isFx(symbol);
    for (const Bar &bar : minutes->mT1Bars) {
        addBar2TnBarList(bar, tf, folded, world);
    }
    return folded;
}

} // namespace

const Drawing *LineLevels::drawingOf(const QString &symbol, const QString &drawing) {
    // A name that drawingIdOf cannot read gives null before any store is loaded for the symbol.
    const auto id = drawingIdOf(drawing);
    if (!id) {
        return nullptr;
    }
    auto &held = mDrawings[symbol];
    // Each symbol is loaded and connected once; later calls reuse the held store.
    if (!held) {
        held = drawingsOf(symbol);
        QObject::connect(held.get(), &SymbolDrawings::changed, &mReceiver, [this] {
            if (onChanged) {
                onChanged();
            }
        });
    }
    return held->find(*id);
}

bool LineLevels::exists(const QString &symbol, const QString &drawing) {
    try {
        return drawingOf(symbol, drawing) != nullptr;
    } catch (const std::exception &error) {
        spdlog::error("line alert {} {}: {}", symbol, drawing, error.what());
        return false;
    }
}

std::optional<double> LineLevels::levelAt(const QString &symbol, const QString &drawing, int tf, int64_t time) {
    return priceOn(symbol, drawing, tf, time);
}

std::optional<double> LineLevels::levelNow(const QString &symbol, const QString &drawing, int tf) {
    return priceOn(symbol, drawing, tf, std::nullopt);
}

std::optional<double> LineLevels::priceOn(const QString &symbol, const QString &drawing, int tf,
                                          std::optional<int64_t> time) {
    try {
        const Drawing *line = drawingOf(symbol, drawing);
        if (line == nullptr) {
            return std::nullopt;
        }
        // Declared before bars so that it outlives the span, which may point into it.
        std::vector<Bar> folded;
        const std::span<const Bar> bars = seriesOf(symbol, tf, folded);
        if (bars.empty()) {
            return std::nullopt;
        }
        // Without a time, the newest bar's time is used, so levelNow reads the line where the last
        // bar stands.
        return linePriceAt(*line, bars, time.value_or(bars.back().mDateTime), tf);
    } catch (const std::exception &error) {
        spdlog::error("line alert {} {}: {}", symbol, drawing, error.what());
        return std::nullopt;
    }
}
