/*
 * Keeps the analytics lines in appData, merges newly received lines into them, schedules their
 * write through a delayed store and marks each symbol's buy, sell and ds day sets. addAna is the
 * entry point: takeLines merges, the store is marked changed, then each symbol in appData gets the
 * lines through addAnaToSymbol. Any exception along the way is logged and ends the call.
 */
#include "analytics.h"

#include "analyticsline.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "delayedstore.h"
#include "net/protectedfile.h"

#include <exception>

namespace {

// A line of eight characters or fewer after trimming, such as a bare yyyymmdd day, carries no
// lists and is not kept.
constexpr qsizetype DAY_ONLY = 8;

// Created on first use; its write callback saves the whole mAnalytics list to the protected file.
DelayedStore &analyticsStore() {
    static DelayedStore store(QString(ANALYTICS_FILE), [] { writeSecurely(appData.mAnalytics, ANALYTICS_FILE); });
    return store;
}

void takeLines(const QStringList &lines) {
    // The stored newest line is replaced when it begins with the day of the first incoming line.
    const QString day = lines.first().section(u'|', 0, 0);
    // A first line without a day must not pass for every day and drop the newest one.
    if (!day.isEmpty() && !appData.mAnalytics.isEmpty() && appData.mAnalytics.last().startsWith(day)) {
        appData.mAnalytics.removeLast();
    }
    for (const QString &line : lines) {
        if (line.trimmed().size() > DAY_ONLY) {
            appData.mAnalytics << line;
        }
    }
    // Past 800 lines the oldest are dropped down to 600, so 801 lines lose 201.
    if (appData.mAnalytics.size() > MAX_ANALYTICS) {
        appData.mAnalytics.remove(0, appData.mAnalytics.size() - KEPT_ANALYTICS);
    }
}

} // namespace

bool isVnIndexSymbol(const QString &name) {
    return name.startsWith(QLatin1String("VN30")) || name == QLatin1String("VNIndex") ||
           name == QLatin1String("VNXAll");
}

void addAna(const QStringList &lines) {
    if (lines.isEmpty()) {
        return;
    }
    try {
        takeLines(lines);
        analyticsStore().markChanged();
        for (Symbol *symbol : appData.symbols()) {
            addAnaToSymbol(*symbol, lines);
        }
        spdlog::info("received analytics {}", lines.size());
    } catch (const std::exception &error) {
        spdlog::error("addAna: {}", error.what());
    }
}

void addAnaToSymbol(Symbol &symbol, const QStringList &lines) {
    if (symbol.mName.isEmpty()) {
        return; // an empty name would be found inside every list
    }
    for (const QString &line : lines) {
        const AnalyticsLine parsed = parseAnalyticsLine(line);
        if (!parsed.day) {
            continue;
        }
        // The checks are exclusive in this order: a symbol on a day's buy list is not also marked
        // ds or sell for that day. contains matches the name anywhere in the whole field.
        if (parsed.buyField && parsed.buyField->contains(symbol.mName)) {
            symbol.mBuyListDays.insert(*parsed.day);
        } else if (parsed.ds && isVnIndexSymbol(symbol.mName)) {
            symbol.mDsDays.insert(*parsed.day);
        } else if (parsed.sellField && parsed.sellField->contains(symbol.mName)) {
            symbol.mSellListDays.insert(*parsed.day);
        }
    }
}

QStringList readStoredAnalytics() {
    const QStringList lines = readSecurely(ANALYTICS_FILE);
    spdlog::info("analytics loaded from file {}", lines.size());
    return lines;
}
