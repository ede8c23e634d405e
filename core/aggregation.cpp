/*
 * Builds higher-timeframe bars from minute bars and merges incoming minute bars into a stored
 * list. addBar2TnBarList picks a rule by tf (below 60, below 1440, exactly 1440, exactly 7200) and
 * either folds the bar into the list's last bar or appends a clone. mergeBars tries the live path
 * for one or two bars that extend the tail and hands the rest to a general merge, returning the
 * index of a changed bar, -1 when nothing changed, or 0 for an empty list.
 */
#include "aggregation.h"

#include "core/datetime.h"

namespace {

// Slot starts in hhmm form whose bars, for non-FX symbols, join the last bar instead of opening a
// new one.
constexpr int64_t MORNING_CLOSE = 1130;
constexpr int64_t CLOSING_AUCTION = 1445;
constexpr int64_t SUNDAY = 0;
constexpr int64_t MONDAY = 1;

void appendCopy(std::vector<Bar> &list, const Bar &bar) {
    list.push_back(bar.clone());
}

bool isLaterDay(const Bar &bar, const Bar &last) {
    return dt::date(bar.mDateTime) > dt::date(last.mDateTime);
}

void addIntraHour(const Bar &bar, int tf, std::vector<Bar> &list, bool isFx) {
    const int64_t hhmm = dt::hhmm(bar.mDateTime);
    // The minute is rounded down to a multiple of tf; 10:37 at tf 15 gives 1037 - 7 = 1030.
    const int64_t slot = hhmm - dt::minute(bar.mDateTime) % tf;
    // The first bar, and the first bar of a later day, always open a new bar.
    if (list.empty() || isLaterDay(bar, list.back())) {
        appendCopy(list, bar);
        return;
    }
    Bar &last = list.back();
    // The auction's minute lies in the 14:40 slot at m10 and the 14:30 slot at m30, so its own time
    // decides, not only its slot.
    const bool sessionEnd = slot == MORNING_CLOSE || slot == CLOSING_AUCTION || hhmm == CLOSING_AUCTION;
    // Otherwise a bar joins when its slot is not after the last bar's start: at tf 15, 10:37 joins
    // a bar started at 10:30 while 10:45 opens one.
    if ((!isFx && sessionEnd) || slot <= dt::hhmm(last.mDateTime)) {
        last.addBar(bar);
    } else {
        appendCopy(list, bar);
    }
}

void addHours(const Bar &bar, int tf, std::vector<Bar> &list) {
    const int64_t hour = dt::hour(bar.mDateTime);
    // Hours are rounded down to a multiple of tf / 60; tf 120 puts 13:xx in the slot of hour 12.
    const int64_t slotHour = hour - hour % (tf / 60);
    if (!list.empty() && !isLaterDay(bar, list.back()) && slotHour <= dt::hour(list.back().mDateTime)) {
        list.back().addBar(bar);
    } else {
        appendCopy(list, bar);
    }
}

void addDay(const Bar &bar, std::vector<Bar> &list) {
    if (list.empty()) {
        appendCopy(list, bar);
        return;
    }
    Bar &last = list.back();
    // A Sunday session is joined with the following Monday.
    if (!isLaterDay(bar, last) || (dayofweek2(last.mDateTime) == SUNDAY && dayofweek2(bar.mDateTime) == MONDAY)) {
        last.addBar(bar);
    } else {
        appendCopy(list, bar);
    }
}

void addWeek(const Bar &bar, std::vector<Bar> &list) {
    // A bar of the last bar's own day never starts a week; only a new day needs the calendar.
    if (list.empty() || (isLaterDay(bar, list.back()) && bar.isStartOfWeek(dt::date(list.back().mDateTime)))) {
        appendCopy(list, bar);
    } else {
        list.back().addBar(bar);
    }
}

// The live path: one or two bars that replace or follow the last bar. Returns how many bars it took.
size_t mergeLive(std::vector<Bar> &list, std::span<const Bar> bars, int &result) {
    size_t taken = 0;
    for (const Bar &bar : bars) {
        // list.back() is taken again on each pass because push_back may move the storage;
        // mergeBars has made sure the list is not empty.
        Bar &last = list.back();
        const int64_t minute = dt::minuteStart(bar.mDateTime);
        const int64_t lastMinute = dt::minuteStart(last.mDateTime);
        // An earlier minute stops the live path and leaves this bar and the later ones to
        // mergeGeneral.
        if (minute < lastMinute) {
            break;
        }
        if (minute > lastMinute) {
            list.push_back(bar);
            result = static_cast<int>(list.size()) - 1;
        } else if (bar.mVol > last.mVol) {
            last = bar;
            result = static_cast<int>(list.size()) - 1;
        }
        ++taken;
    }
    return taken;
}

void mergeGeneral(std::vector<Bar> &list, std::span<const Bar> bars, int &result) {
    const int64_t firstMinute = dt::minuteStart(list.front().mDateTime);
    size_t start = 0;
    // Leading invalid bars and bars before the list's first minute are skipped.
    while (start < bars.size() && (!bars[start].isValid() || dt::minuteStart(bars[start].mDateTime) < firstMinute)) {
        ++start;
    }
    size_t j = 0;
    for (const Bar &bar : bars.subspan(start)) {
        const int64_t minute = dt::minuteStart(bar.mDateTime);
        // j only moves forward, so with bars in time order both lists are walked once.
        while (j < list.size() && dt::minuteStart(list[j].mDateTime) < minute) {
            ++j;
        }
        if (!bar.isValid()) {
            continue;
        }
        bool changed = false;
        if (j == list.size()) {
            list.push_back(bar);
            changed = true;
        } else if (list[j].mDateTime == bar.mDateTime) {
            if (bar.mVol > list[j].mVol) {
                list[j] = bar;
                changed = true;
            }
        } else if (j > 0) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), bar);
            changed = true;
        }
        // Only the first change is recorded, and none when the live path has already set result.
        if (changed && result < 0) {
            result = static_cast<int>(j);
        }
    }
}

} // namespace

void addBar2TnBarList(const Bar &bar, int tf, std::vector<Bar> &list, bool isFx) {
    // Invalid bars, a tf of zero or below and bars older than the last are ignored; a tf above
    // 1440 other than 7200 adds nothing.
    if (!bar.isValid() || tf <= 0 || (!list.empty() && bar.mDateTime < list.back().mDateTime)) {
        return;
    }
    if (tf < 60) {
        addIntraHour(bar, tf, list, isFx);
    } else if (tf < 1440) {
        addHours(bar, tf, list);
    } else if (tf == 1440) {
        addDay(bar, list);
    } else if (tf == 7200) {
        addWeek(bar, list);
    }
}

int mergeBars(std::vector<Bar> &list, std::span<const Bar> bars) {
    if (list.empty()) {
        return 0;
    }
    int result = -1;
    size_t taken = 0;
    // Only one or two bars try the live path; more go straight to the general merge.
    if (bars.size() <= 2) {
        taken = mergeLive(list, bars, result);
    }
    if (taken < bars.size()) {
        mergeGeneral(list, bars.subspan(taken), result);
    }
    return result;
}
