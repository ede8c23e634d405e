#include "replayview.h"

#include "chart/chartsession.h"
#include "core/aggregation.h"
#include "core/barfile.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolfile.h"
#include "core/symbolwindow.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr qint64 READ_BLOCK = 4096;     // records read back at a time
constexpr qint64 MOST_RECORDS = 400000; // about a year and a half of minutes: 11 MB
constexpr size_t MINUTE_HISTORY = 600;  // minutes a one-minute replay shows before its start

size_t countBefore(const std::vector<Bar> &bars, int64_t from) {
    return static_cast<size_t>(
        std::lower_bound(bars.begin(), bars.end(), from, [](const Bar &bar, int64_t t) { return bar.mDateTime < t; }) -
        bars.begin());
}

// Whether the minutes hold the minute `from` (or start before it) and `before` minutes before it.
bool reaches(const std::vector<Bar> &bars, int64_t from, size_t before) {
    return !bars.empty() && bars.front().mDateTime <= from && countBefore(bars, from) >= before;
}

// The file's records from the block holding `from` on, reading back block by block until `before`
// records lie before it, the file begins, or MOST_RECORDS were read.
std::vector<Bar> fileMinutes(const QString &name, int64_t from, size_t before) {
    const std::optional<QString> path = symbolFilePath(name);
    if (!path) {
        return {};
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 records = file.size() / BAR_RECORD_SIZE;
    qint64 first = records;
    std::vector<Bar> bars;
    while (first > 0 && records - first < MOST_RECORDS) {
        first = std::max<qint64>(0, first - READ_BLOCK);
        if (!file.seek(first * BAR_RECORD_SIZE)) {
            spdlog::error("replay {}: the history file does not seek", name);
            return {};
        }
        bars = readBars(file, (records - first) * BAR_RECORD_SIZE);
        if (reaches(bars, from, before)) {
            break;
        }
    }
    return bars;
}

// What the chart writes beside the bars: the instrument's description and its marked days.
void copyDescription(const Symbol &live, Symbol &copy) {
    copy.mInfo1 = live.mInfo1;
    copy.mInfo2 = live.mInfo2;
    copy.mInfo3 = live.mInfo3;
    copy.mInfo4 = live.mInfo4;
    copy.mBuyListDays = live.mBuyListDays;
    copy.mSellListDays = live.mSellListDays;
    copy.mDsDays = live.mDsDays;
}

} // namespace

std::vector<Bar> replayMinutes(const Symbol &live, int64_t from, size_t before) {
    const std::vector<Bar> &memory = live.mT1Bars;
    if (reaches(memory, from, before)) {
        return memory;
    }
    std::vector<Bar> minutes = fileMinutes(live.mName, from, before);
    if (minutes.empty()) {
        return memory;
    }
    mergeBars(minutes, memory);
    return minutes;
}

ReplayView::ReplayView(const Symbol &live, int tf, const ChartWindowSetting &setting)
    : mCopy(std::make_unique<Symbol>(live.mName))
    , mSetting(setting)
    , mTf(tf) {}

ReplayView::~ReplayView() = default;

std::unique_ptr<ReplayView> ReplayView::cut(const Symbol &live, int tf, const ChartWindowSetting &setting, int64_t at,
                                            SymbolWindow *window, ChartWindowState *state) {
    try {
        std::unique_ptr<ReplayView> view(new ReplayView(live, tf, setting));
        if (!view->takeBars(live, at)) {
            spdlog::info("replay {}: no bar at or before {}", live.mName, at);
            return nullptr;
        }
        Symbol &copy = *view->mCopy;
        copyDescription(live, copy);
        applyIdcSetting(getIdcSetting(live.mIndicators), copy.mIndicators);
        copy.mWindow = window;
        copy.resetIndicators();
        copy.updateIndicators();
        view->mShownUntil = copy.mT1Bars.back().mDateTime;
        view->mSetting.firstBarTime = 0;
        view->mSession =
            std::make_unique<ChartSession>(view->mSetting, copy, state != nullptr ? *state : view->mOwnState);
        view->mSession->autoPrices();
        return view;
    } catch (const std::exception &error) {
        spdlog::error("replay {}: {}", live.mName, error.what());
        return nullptr;
    }
}

// The live bars of the timeframe before the one forming at `at`, that bar folded from its minutes
// up to `at`, and the later minutes as the feed. A one-minute chart takes the minutes alone.
bool ReplayView::takeBars(const Symbol &live, int64_t at) {
    Symbol &copy = *mCopy;
    copy.mIsFx = live.mIsFx;
    copy.mTF = mTf;
    copy.mLoadedMore = true; // the copy grows for the whole replay; a cut would reset its indicators
    const std::vector<Bar> &drawn = live.mTnBars;
    const auto after =
        std::upper_bound(drawn.begin(), drawn.end(), at, [](int64_t t, const Bar &bar) { return t < bar.mDateTime; });
    if (mTf != 1 && after == drawn.begin()) {
        return false;
    }
    const int64_t from = mTf == 1 ? at : (after - 1)->mDateTime;
    const std::vector<Bar> minutes = replayMinutes(live, from, mTf == 1 ? MINUTE_HISTORY : 0);
    const size_t shown = countBefore(minutes, at + 1);
    // A one-minute chart shows as much history before the start as the live one keeps.
    const size_t kept = mTf == 1 ? std::min(shown, std::max(live.mT1Bars.size(), MINUTE_HISTORY)) : shown;
    copy.mT1Bars.assign(minutes.begin() + static_cast<std::ptrdiff_t>(shown - kept),
                        minutes.begin() + static_cast<std::ptrdiff_t>(shown));
    mFeed.assign(minutes.begin() + static_cast<std::ptrdiff_t>(shown), minutes.end());
    if (mTf != 1) {
        copy.mTnBars.assign(drawn.begin(), after - 1);
        const bool fx = copy.isFx();
        copy.mTnBars.editTail([&](std::vector<Bar> &list) {
            for (size_t k = countBefore(copy.mT1Bars, from); k < copy.mT1Bars.size(); ++k) {
                addBar2TnBarList(copy.mT1Bars[k], mTf, list, fx);
            }
        });
    }
    return !copy.mT1Bars.empty() && !copy.getDrawBars().empty();
}

bool ReplayView::advanceTo(int64_t until) {
    const size_t first = mNext;
    try {
        while (mNext < mFeed.size() && mFeed[mNext].mDateTime <= until) {
            mCopy->addBars(std::span<const Bar>(&mFeed[mNext], 1), false);
            mShownUntil = mFeed[mNext].mDateTime;
            ++mNext;
        }
    } catch (const std::exception &error) {
        spdlog::error("replay {}: {}", mCopy->mName, error.what());
    }
    return mNext > first;
}

std::optional<int64_t> ReplayView::nextBarEnd() const {
    if (mNext >= mFeed.size()) {
        return std::nullopt;
    }
    if (mTf == 1) {
        return mFeed[mNext].mDateTime;
    }
    // The fold of the coming minutes onto a copy of the last bar tells which minute opens a bar.
    std::vector<Bar> scratch{mCopy->getDrawBars().back()};
    const bool fx = mCopy->mIsFx == 1;
    int wanted = 0;
    int opened = 0;
    for (size_t k = mNext; k < mFeed.size(); ++k) {
        const size_t before = scratch.size();
        addBar2TnBarList(mFeed[k], mTf, scratch, fx);
        const bool opens = scratch.size() > before;
        if (k == mNext) {
            wanted = opens ? 2 : 1;
        }
        if (opens && ++opened == wanted) {
            return mFeed[k - 1].mDateTime;
        }
        if (scratch.size() > 1) {
            scratch.erase(scratch.begin());
        }
    }
    return mFeed.back().mDateTime;
}
