/*
 * Keeps one symbol's series: one-minute bars (mT1Bars) and bars aggregated to the chosen timeframe
 * (mTnBars), with their indicators, live merging, truncation, saving and price adjustment. Live
 * minutes enter through addBars, which updates the volume delta and the last aggregated bar, trims
 * the series and recomputes indicators; saves pass through mSaveCoalescer to save2File. Loading,
 * symbol info, settings and toasts come from symbolServices() hooks, each checked before use.
 * Coroutines that await a load hold a weak token of mLifetime and touch no member once it has
 * expired.
 */
#include "symbol.h"

#include "core/aggregation.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/datetime.h"
#include "core/historyappend.h"
#include "core/historyrescale.h"
#include "core/logging.h"
#include "core/stophandle.h"
#include "core/symbolfile.h"
#include "core/symbolservices.h"
#include "core/symbolwindow.h"
#include "core/translations.h"
#include "core/windowregistry.h"
#include "platform/formfactor.h"

namespace {

// A depth snapshot older than this many ticks is stale.
constexpr int64_t DEPTH_STALE_TICKS = 10;

// Only short Vietnamese stock codes carry dividends and splits; warrants, futures and world
// symbols are never adjusted.
constexpr qsizetype MAX_ADJUSTED_NAME = 4;

// The last bar dated before the ex-date, or none.
const Bar *lastBarBefore(const std::vector<Bar> &bars, int ymd) {
    // Scans from the newest bar back, so the first match is the latest bar before the ex-date.
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (dt::date(it->mDateTime) < ymd) {
            return &*it;
        }
    }
    return nullptr;
}

// The other windows on the symbol read the rewritten files again. A window may close while another
// one loads, so each symbol is checked before it is touched.
QCoro::Task<> reloadOtherWindows(QString name, const Symbol *except) {
    // Collects the targets with their tokens before any await, because each load suspends and
    // windows may close in between.
    std::vector<std::pair<Symbol *, std::weak_ptr<int>>> others;
    for (Symbol *other : appData.symbols()) {
        if (other != nullptr && other != except && other->mName == name) {
            others.emplace_back(other, other->aliveToken());
        }
    }
    for (const auto &[other, alive] : others) {
        if (alive.expired() || !symbolServices().loadData) {
            continue;
        }
        other->resetAllData();
        co_await symbolServices().loadData(*other);
        if (alive.expired()) {
            continue;
        }
        // Reached only while the token lives, so the Symbol is still there to be cleared and
        // redrawn.
        other->mLoadingData = false;
        if (other->mWindow != nullptr) {
            other->mWindow->redraw();
        }
    }
}

} // namespace

Symbol::Symbol(const QString &name)
    : mName(name) {
    // Names of two characters or fewer are left undecided here; isFx() decides them later.
    if (name.size() > 2) {
        mIsFx = ::isFx(name) ? 1 : 0;
    }
    if (symbolServices().createIndicators) {
        mIndicators = symbolServices().createIndicators(*this);
    }
}

Symbol::~Symbol() {
    flushPendingSave();
}

bool Symbol::isFx() {
    // Stays undecided, and answers false, until appData.mFxSymsName has been filled.
    if (mIsFx == -1 && !appData.mFxSymsName.isEmpty()) {
        mIsFx = ::isFx(mName) ? 1 : 0;
    }
    return mIsFx == 1;
}

QString Symbol::normalizedName() {
    isFx();
    if (mIsFx == -1) {
        spdlog::error("mIsFx error");
        return mName;
    }
    // A name that isFx() accepts gets a leading '1'; an undecided one is logged and returned as it
    // is.
    return mIsFx == 1 ? QLatin1Char('1') + mName : mName;
}

bool Symbol::windowShowsOneMinute() const {
    // An attached window's timeframe takes precedence over mTF.
    return (mWindow != nullptr ? mWindow->windowTF() : mTF) == 1;
}

const BarSeries &Symbol::getDrawBars() const {
    return windowShowsOneMinute() ? mT1Bars : mTnBars;
}

SymbolIndicator *Symbol::getIndicator(const QString &displayName) const {
    return findIndicator(mIndicators, displayName);
}

void Symbol::resetIndicators() {
    ::resetIndicators(mIndicators);
}

void Symbol::updateIndicators() {
    ::updateIndicators(mIndicators);
}

QPointF Symbol::tapPoint() const {
    return mWindow != nullptr ? mWindow->tapPoint() : QPointF();
}

void Symbol::setTapPoint(QPointF point) {
    if (mWindow != nullptr) {
        mWindow->setTapPoint(point);
    }
}

void Symbol::resetAllData() {
    mDrawBarIdx = SHOW_LATEST;
    mT1Bars.clear();
    mTnBars.clear();
    resetIndicators();
}

QCoro::Task<bool> Symbol::setTF(int minutes) {
    // A missing app folder is only logged; the switch still goes on.
    if (appData.mAppDocDir.isEmpty()) {
        spdlog::error("setTF {}: the app folder is not known", minutes);
    }
    setTapPoint({});
    mDrawBarIdx = SHOW_LATEST;
    mLoadedMore = false;
    // Back to one minute from a higher timeframe: the one-minute bars are there, mTF stays.
    if ((minutes == mTF && minutes != 1) || (minutes == 1 && !mT1Bars.empty())) {
        resetIndicators();
        updateIndicators();
        co_return true;
    }
    mTF = minutes;
    mTnBars.clear();
    // Writes any unsaved minutes before loadData runs again.
    save2File();
    resetIndicators();
    if (!symbolServices().loadData) {
        spdlog::error("setTF {}: no history loader installed", minutes);
        co_return false;
    }
    const std::weak_ptr<int> alive = mLifetime;
    const bool loaded = co_await symbolServices().loadData(*this);
    // The Symbol was destroyed during the load, so no member may be touched.
    if (alive.expired()) {
        co_return false;
    }
    mLoadingData = false;
    co_return loaded;
}

void Symbol::changeSymbol(const QString &name) {
    QList<QStringList> depth;
    int64_t depthTick = 0;
    for (const Symbol *other : appData.symbols()) {
        if (other != nullptr && other->mName == name) {
            depth = other->mMarketDepth;
            depthTick = other->mDepthTick;
            break;
        }
    }
    // The pending save runs before mName changes, because save2File finds its files by the current
    // name.
    flushPendingSave();
    resetAllData();
    mName = name;
    mInfo1.clear();
    mInfo2.clear();
    mInfo3.clear();
    mInfo4.clear();
    mBuyListDays.clear();
    mSellListDays.clear();
    mDsDays.clear();
    mM15Pending = mLoadingData = mAdjApplied = mLoadedMore = mLive = mToSave = false;
    mLastVolDelta = 0;
    mSigToShow.reset();
    mIsFx = ::isFx(name) ? 1 : 0;
    // Depth taken from another Symbol of the same name, so the switch does not start with an empty
    // book.
    mMarketDepth = depth;
    mDepthTick = depthTick;
    if (mIsFx == 0 && symbolServices().getSymInfo) {
        symbolServices().getSymInfo(*this);
    }
    appData.mToSaveSetting = true;
    // Settings are written at once only when the device is not mobile.
    if (!isMobile() && symbolServices().writeSettings) {
        symbolServices().writeSettings();
    }
}

bool Symbol::addBars(std::span<const Bar> bars, bool toSave) {
    const size_t oldSize = mT1Bars.size();
    const std::optional<Bar> oldLast = mT1Bars.empty() ? std::nullopt : std::optional<Bar>(mT1Bars.back());
    const int first = mT1Bars.editReporting([&](std::vector<Bar> &list) { return mergeBars(list, bars); });
    // A negative result returns false before any follow-up step runs.
    if (first < 0) {
        return false;
    }
    try {
        // At tick 100 a depth stamped 89 is below 90 and is cleared.
        if (mDepthTick < appData.mTick - DEPTH_STALE_TICKS) {
            mMarketDepth.clear();
        }
        const bool grew = mT1Bars.size() > oldSize;
        if (grew) {
            setTapPoint({});
        }
        // Logged when the first changed index lies before the old last bar: with 10 old bars,
        // first 5 is logged and first 9 is not.
        if (oldSize > 0 && static_cast<size_t>(first) + 1 < oldSize) {
            spdlog::info("inserted in the middle szOrig {} k {}", oldSize, first);
        }
        // Only growth requests a save here; an in-place update of the last minute is flagged by
        // refreshLastTnBar.
        if (grew && toSave) {
            mToSave = true;
            mSaveCoalescer.request();
        }
        // These steps read oldSize and oldLast against the merged series, so they must run before
        // truncateSeries shortens it.
        updateLastVolDelta(oldSize, oldLast);
        if (!mTnBars.empty()) {
            refreshLastTnBar(oldSize, oldLast, toSave);
        }
        truncateSeries();
        updateIndicators();
    } catch (const std::exception &error) {
        spdlog::error("addBars {}: {}", mName, error.what());
    }
    return true;
}

void Symbol::updateLastVolDelta(size_t oldSize, const std::optional<Bar> &oldLast) {
    // Nothing is recorded until the updater scheduler has completed.
    if (!mUpdaterScheduler || !mUpdaterScheduler->isCompleted()) {
        return;
    }
    if (mT1Bars.size() > oldSize) {
        mLastVolDelta = mT1Bars.back().mVol;
    } else if (oldLast && mT1Bars.back().mDateTime == oldLast->mDateTime) {
        // The same minute updated from 1200 to 1500 gives a delta of 300.
        mLastVolDelta = mT1Bars.back().mVol - oldLast->mVol;
    } else {
        spdlog::error("wtf, something very wrong");
    }
}

void Symbol::refreshLastTnBar(size_t oldSize, const std::optional<Bar> &oldLast, bool toSave) {
    // The old last minute's volume rose, so it was updated in place.
    if (oldSize > 0 && oldLast && mT1Bars[oldSize - 1].mVol > oldLast->mVol) {
        // The old last minute was updated in place; its increment belongs to the last aggregated bar.
        const Bar &updated = mT1Bars[oldSize - 1];
        Bar last = mTnBars.back();
        last.mHigh = std::max(last.mHigh, updated.mHigh);
        last.mLow = std::min(last.mLow, updated.mLow);
        // A last aggregated volume of 5000 with the minute going from 1200 to 1500 becomes 5300.
        last.mVol += updated.mVol - oldLast->mVol;
        last.mClose = updated.mClose;
        mTnBars.setLast(last);
        if (toSave) {
            mToSave = true;
        }
    }
    // At one minute mTnBars is not built up from the minutes.
    if (mTF != 1) {
        const bool fx = isFx();
        mTnBars.editTail([&](std::vector<Bar> &list) {
            for (size_t k = oldSize; k < mT1Bars.size(); ++k) {
                addBar2TnBarList(mT1Bars[k], mTF, list, fx);
            }
        });
    }
}

size_t Symbol::minuteBarsToKeep() const {
    if (!mToSave) {
        return TRUNCATED_BARS;
    }
    // A save is pending: it joins the series to the file's last record and writes nothing once that
    // bar is cut away, so the bars from it on stay until a save succeeds.
    const std::optional<QString> path = symbolFilePath(mName);
    const std::optional<Bar> stored = path ? lastStoredBar(*path) : std::nullopt;
    if (!stored) {
        return mT1Bars.size(); // nothing known about the file: nothing is dropped
    }
    // Searches from the newest bar back for the file's last record; with 2000 bars and a match at
    // index 1500 it keeps 500, or TRUNCATED_BARS if that is more.
    for (size_t k = mT1Bars.size(); k-- > 0;) {
        if (mT1Bars[k].mDateTime == stored->mDateTime) {
            return std::max(TRUNCATED_BARS, mT1Bars.size() - k);
        }
    }
    return TRUNCATED_BARS; // the series does not join the file; no save can write it
}

void Symbol::truncateSeries() {
    // While mLoadedMore is set, neither series is cut.
    if (mLoadedMore) {
        return;
    }
    if (mT1Bars.size() > MAX_LIVE_BARS) {
        const size_t keep = minuteBarsToKeep();
        if (keep < mT1Bars.size()) {
            spdlog::debug("truncate m1 bars");
            mT1Bars.keepLast(keep);
            // Indicators are reset only when the cut series is the one drawn.
            if (windowShowsOneMinute()) {
                resetIndicators();
            }
        }
    }
    if (mTnBars.size() > MAX_LIVE_BARS) {
        mTnBars.keepLast(TRUNCATED_BARS);
        if (!windowShowsOneMinute()) {
            resetIndicators();
        }
    }
}

bool Symbol::save2File() {
    if (!mToSave || mT1Bars.empty()) {
        return false;
    }
    const std::optional<QString> m1Path = symbolFilePath(mName);
    const std::optional<QString> m15Path = symbolFilePath(mName, M15_SUFFIX);
    if (!m1Path || !m15Path) {
        // Without file paths the flag is dropped, so later requests do not try again.
        mToSave = false;
        return false;
    }
    // Runs before the write, so the interval restarts and a waiting timer stops even when the
    // write fails.
    mSaveCoalescer.wrote();
    try {
        const AppendResult result = appendHistory(*m1Path, *m15Path, mT1Bars, isFx());
        // A failed write keeps mToSave, so that the next save offers the bars again.
        if (result != AppendResult::Failed) {
            mToSave = false;
        }
        // Results other than Failed clear the flag, but only Written returns true.
        return result == AppendResult::Written;
    } catch (const std::exception &error) {
        spdlog::error("save2File {}: {}", mName, error.what());
        return false;
    }
}

void Symbol::flushPendingSave() {
    // Used by the destructor and by changeSymbol, so that a save still waiting on the timer is
    // written.
    if (mSaveCoalescer.pending()) {
        save2File();
    }
}

// The bars are taken by value, so they live in the coroutine frame. Returns false when an
// adjustment is already applied or no bar precedes the ex-date, true when none is needed,
// otherwise the result of adjustAt.
QCoro::Task<bool> Symbol::checkAdjustment(double threshold, std::vector<Bar> bars) {
    if (mAdjApplied) {
        co_return false;
    }
    const auto record = appData.mSymAdjInfo.find(mName);
    if (isFx() || mName.size() > MAX_ADJUSTED_NAME || record == appData.mSymAdjInfo.end()) {
        co_return true;
    }
    const AdjInfo info = record->second;
    const Bar *before = lastBarBefore(bars, info.mAdjYmd);
    if (before == nullptr) {
        co_return false;
    }
    const double factor = info.mAdjPrice / before->mClose;
    // A reference price of 45 against a close of 50 gives a factor of 0.9: with a threshold of
    // 0.95 it adjusts, with 0.8 it does not.
    if (factor >= threshold) {
        co_return true;
    }
    spdlog::info("checkAdjustment {}: close {} before {}, reference {}", mName, before->mClose, info.mAdjYmd,
                 info.mAdjPrice);
    // The reload inside adjustAt is a load of its own.
    mLoadingData = false;
    const std::weak_ptr<int> alive = mLifetime;
    const bool adjusted = co_await adjustAt(info.mAdjYmd, factor);
    if (!alive.expired() && adjusted) {
        mAdjApplied = true;
    }
    co_return adjusted;
}

QCoro::Task<bool> Symbol::adjustAt(int ymd, double factor) {
    // When the files are not rescaled, nothing is reloaded.
    if (!rescaleHistory(mName, ymd, factor)) {
        co_return false;
    }
    if (symbolServices().toastOnHome) {
        symbolServices().toastOnHome(mName + ::text(u"msg", u"adjusted"));
    }
    if (!symbolServices().loadData) {
        spdlog::error("adjustAt {}: no history loader installed", mName);
        co_return true; // the files are adjusted; the series are read again on the next load
    }
    // The name is copied before the await, since this Symbol may be destroyed while it loads.
    const QString name = mName;
    const std::weak_ptr<int> alive = mLifetime;
    resetAllData();
    co_await symbolServices().loadData(*this);
    if (!alive.expired()) {
        mLoadingData = false;
    }
    // Passes null instead of a pointer to a destroyed Symbol.
    co_await reloadOtherWindows(name, alive.expired() ? nullptr : this);
    co_return true;
}
