#pragma once

// One instrument shown in one chart window: its one-minute series, the series of the window's
// higher timeframe folded from it, its indicators and the state the chart needs to scroll.

#include "core/bar.h"
#include "core/barseries.h"
#include "core/indicatorlist.h"
#include "core/marketrecords.h"
#include "core/replaystate.h"
#include "core/savecoalescer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

class StopHandle;
class SymbolWindow;

inline constexpr int64_t SHOW_LATEST = std::numeric_limits<int64_t>::max();

// Live updates keep a series below this length by cutting it to TRUNCATED_BARS; while a save is
// pending, the one-minute series keeps every bar from the history file's last record on.
inline constexpr size_t MAX_LIVE_BARS = 1200;
inline constexpr size_t TRUNCATED_BARS = 600;

class Symbol {
public:
    explicit Symbol(const QString &name);
    ~Symbol();

    Symbol(const Symbol &) = delete;
    Symbol &operator=(const Symbol &) = delete;

    int64_t mDrawBarIdx = SHOW_LATEST; // left-most drawn bar; SHOW_LATEST shows the latest bars
    int mTF = 1;                       // minutes of mTnBars
    bool mToSave = false;              // mT1Bars holds data newer than the history file; kept while saves fail
    int mIsFx = -1;                    // world symbol: -1 not yet known, 0 no, 1 yes
    bool mLive = false;                // the chart follows the latest bar
    QString mName;
    QString mInfo1; // the instrument's description
    QString mInfo2;
    QString mInfo3;
    QString mInfo4;
    BarSeries mT1Bars; // one-minute bars, oldest first
    BarSeries mTnBars; // bars of mTF minutes, oldest first; copies, never the one-minute bars
    IndicatorList mIndicators;
    std::optional<SigInfo> mSigToShow;
    bool mLoadedMore = false;                      // older history was paged in; the series are not truncated
    std::shared_ptr<StopHandle> mUpdaterScheduler; // stop handle of the repeated history command
    bool mAdjApplied = false;
    QList<QStringList> mMarketDepth; // rows: bid volume, bid price, offer price, offer volume
    int64_t mDepthTick = 0;
    bool mLoadingData = false;
    bool mM15Pending = false;
    std::set<int> mBuyListDays;
    std::set<int> mSellListDays;
    std::set<int> mDsDays;
    SymbolWindow *mWindow = nullptr;
    int64_t mLastVolDelta = 0; // volume the latest update added to the last one-minute bar

    // Whether this is a world symbol, settled from the world-symbol list once it is known.
    bool isFx();

    // The name the servers know: "1" + name for world symbols.
    QString normalizedName();

    // The bars the window draws: one-minute bars when it shows one minute, else mTnBars.
    [[nodiscard]] const BarSeries &getDrawBars() const;

    [[nodiscard]] SymbolIndicator *getIndicator(const QString &displayName) const;
    void resetIndicators();
    void updateIndicators();

    // The crosshair point of the window; (0, 0) means none.
    [[nodiscard]] QPointF tapPoint() const;
    void setTapPoint(QPointF point);

    void resetAllData();

    // Switches the timeframe, reloading history unless the bars are already there.
    QCoro::Task<bool> setTF(int minutes);

    // Reuses this symbol for another instrument.
    void changeSymbol(const QString &name);

    // Merges incoming one-minute bars, saves new ones, folds them into mTnBars, trims long series
    // and updates the indicators; false only when nothing changed.
    bool addBars(std::span<const Bar> bars, bool toSave = true);

    // Writes the new one-minute bars to the history files, touching only their tails; true when it
    // wrote. It writes at once; new minutes of addBars are saved through it at most once a second.
    bool save2File();

    // Writes a save that waits for its second now: before the symbol changes, the window closes or
    // the program may be stopped.
    void flushPendingSave();

    // Rescales the stored history when the symbol's latest adjustment record says that the close
    // before the ex-date in bars lies below threshold times the reference price; false when it was
    // already applied this session, no bar precedes the ex-date, or the rescale failed.
    QCoro::Task<bool> checkAdjustment(double threshold, std::vector<Bar> bars);

    // Scales the prices before the ex-date ymd in both history files by factor (at most once per
    // file, see core/historyrescale.h), then reloads this and every other window on the symbol.
    QCoro::Task<bool> adjustAt(int ymd, double factor);

    // Expires when the symbol is destroyed; a coroutine that works on the symbol across a co_await
    // holds it and checks it after every wait.
    [[nodiscard]] std::weak_ptr<int> aliveToken() const { return mLifetime; }

private:
    [[nodiscard]] bool windowShowsOneMinute() const;
    void updateLastVolDelta(size_t oldSize, const std::optional<Bar> &oldLast);
    void refreshLastTnBar(size_t oldSize, const std::optional<Bar> &oldLast, bool toSave);
    void truncateSeries();
    [[nodiscard]] size_t minuteBarsToKeep() const;

    // Lets a suspended coroutine find out whether the symbol was destroyed meanwhile.
    std::shared_ptr<int> mLifetime = std::make_shared<int>(0);
    // A replay holds the live minutes' saves back (mToSave stays set); its end writes them.
    SaveCoalescer mSaveCoalescer{[this] {
        if (!replayActive()) {
            save2File();
        }
    }};
};
