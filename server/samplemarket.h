#pragma once

// The sample market: the history files of every symbol in the data folder, generated on first
// use and extended to the current minute at every start, and the bars of the running day that the
// live stream serves minute by minute.

#include "core/bar.h"
#include "marketclock.h"
#include "symboluniverse.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

struct MarketSettings {
    QString mDataDir; // the data folder; history files live in its "data" subfolder
    quint64 mSeed = 1;
    int mDays = 366; // calendar days of history of the main symbols
    QString mCorruptSymbol;
};

// World symbols trade on UTC, this many minutes behind the market clock's Vietnam time, as the
// client expects of their bars.
inline constexpr int WORLD_BEHIND_MINUTES = 7 * 60;

// The clock's time in the instrument's own zone.
int64_t localTime(const SymbolSpec &instrument, int64_t clockNow);

class SampleMarket {
public:
    // Generates what is missing and extends every history to the minute before now; false when
    // the data folder cannot be written.
    bool prepare(const MarketSettings &settings, int64_t now);

    [[nodiscard]] const std::vector<SymbolSpec> &universe() const { return mUniverse; }

    // The symbol of a wire name ("1" + name for world symbols), or null.
    [[nodiscard]] const SymbolSpec *findWire(const QString &wireName) const;

    // Completed one-minute bars of a later minute than fromDateTime, oldest first. clockNow is the
    // market clock's time; the bars and fromDateTime are in the symbol's own zone.
    std::vector<Bar> barsAfter(const QString &wireName, int64_t fromDateTime, int64_t clockNow);

    // The bar of the running minute as far as it has traded, or none outside the sessions.
    std::optional<Bar> formingBar(const QString &wireName, int64_t clockNow);

    // The gzip file "data/" + name for a name such as "1EUR-USD.gz" or "FPT.m15.gz", or none.
    std::optional<QByteArray> historyGz(const QString &fileName);

    // Bars of tf minutes (15 or more) of a symbol, folded from its fifteen-minute file.
    [[nodiscard]] std::vector<Bar> aggregatedBars(const QString &name, int tf) const;

    // The datetime of the symbol's last history record, or none for an unknown name.
    [[nodiscard]] std::optional<int64_t> lastDateTime(const QString &wireName) const;

    [[nodiscard]] int64_t createdYmd() const { return mCreatedYmd; }

    [[nodiscard]] int64_t dividendYmd() const { return mDividendYmd; }

    [[nodiscard]] quint64 seed() const { return mSettings.mSeed; }

private:
    struct Series {
        SymbolSpec mSpec;
        int64_t mFileEnd = 0;    // datetime of the history file's last record
        int64_t mPathYmd = 0;    // the day of mPath
        double mOpenFrom = 0;    // the close before mPath's day
        std::vector<Bar> mPath;  // the whole running day
        std::vector<Bar> mExtra; // completed bars after the file's end from earlier days of this run
    };

    struct Resume {
        int64_t mDay;  // the first day to draw
        double mClose; // the close before it
        int64_t mLast; // the datetime of the file's last record, 0 for a new file
    };

    bool readManifest(int64_t now);
    [[nodiscard]] Resume resumePoint(const Series &series) const;
    bool extend(Series &series, int64_t now);
    void advance(Series &series, int64_t now);
    double openFor(const Series &series, int64_t ymd, double previousClose) const;
    [[nodiscard]] int64_t firstDay(const SymbolSpec &instrument) const;
    [[nodiscard]] QString path(const QString &fileName) const;
    [[nodiscard]] Series *find(const QString &wireName);

    MarketSettings mSettings;
    std::vector<SymbolSpec> mUniverse;
    std::map<QString, Series> mSeries; // by wire name
    int64_t mCreatedYmd = 0;
    int64_t mDividendYmd = 0;
};
