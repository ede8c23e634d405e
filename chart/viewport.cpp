/*
 * Applies pointer and touch moves to a chart window's state. Pan, wheel and fling steps shift the
 * Symbol's mDrawBarIdx within the loaded bars, pinch and divider drags change the zoom preset and
 * the height ratio, and edge drags resize the ChartWindowSetting. crosshairFor places another
 * window's time on this window's bars. Datetimes are yyyymmddhhmmss integers, and addMinutes goes
 * through QDateTime in UTC so that day, month and year ends roll over.
 */
#include "viewport.h"

#include "chart/chartwindowsetting.h"
#include "core/datetime.h"
#include "core/symbol.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr double DIVIDER_REACH = 0.1;
constexpr double DIVIDER_JITTER = 2.0;
constexpr int DAY_MINUTES = 1440;

int64_t barCount(const Symbol &symbol) {
    return static_cast<int64_t>(symbol.getDrawBars().size());
}

QDateTime toDateTime(int64_t v) {
    return {QDate(static_cast<int>(dt::year(v)), static_cast<int>(dt::month(v)), static_cast<int>(dt::day(v))),
            QTime(static_cast<int>(dt::hour(v)), static_cast<int>(dt::minute(v))), Qt::UTC};
}

int64_t fromDateTime(const QDateTime &t) {
    const QDate d = t.date();
    const QTime h = t.time();
    // Packs the value back into yyyymmddhhmmss. The seconds digits are always 00, which makes this
    // the inverse of toDateTime for whole minutes.
    return ((d.year() * 100LL + d.month()) * 100 + d.day()) * 1000000 + (h.hour() * 100LL + h.minute()) * 100;
}

// The end of a bar of tf minutes; a daily or longer bar starts at its day's midnight.
int64_t barEnd(const Bar &bar, int tf) {
    // Daily and longer bars start at their date's midnight, so a 1440-minute bar ends at the next
    // midnight whatever its stamped time.
    const int64_t start = tf >= DAY_MINUTES ? dt::date(bar.mDateTime) * 1000000 : dt::minuteStart(bar.mDateTime);
    return addMinutes(start, tf);
}

} // namespace

ViewStep panStep(Symbol &symbol, int64_t bars) {
    if (bars == 0) {
        return ViewStep::Held;
    }
    // Only a move towards older bars leaves the live edge; a move towards newer bars keeps mLive
    // as it was.
    if (bars > 0) {
        symbol.mLive = false;
    }
    // Asking for more bars than lie left of the view pages in history first: at index 3, a pan of
    // 5 returns Older without moving.
    if (symbol.mDrawBarIdx < bars) {
        return ViewStep::Older;
    }
    // A pan towards newer bars holds when fewer than MIN_BARS_RIGHT would remain after it. With
    // 100 bars, index 80 and bars -10, the check is 20 < 15 + 10, so the view stays.
    if (bars < 0 && barCount(symbol) - symbol.mDrawBarIdx < MIN_BARS_RIGHT - bars) {
        return ViewStep::Held;
    }
    symbol.mDrawBarIdx -= bars;
    return ViewStep::Moved;
}

ViewStep wheelStep(Symbol &symbol, int64_t bars) {
    if (bars == 0) {
        return ViewStep::Held;
    }
    if (symbol.mDrawBarIdx < -bars) {
        return ViewStep::Older;
    }
    // The check uses the current index, so the turn that crosses count minus WHEEL_BARS_RIGHT
    // still moves by the full bars.
    if (bars > 0 && symbol.mDrawBarIdx > barCount(symbol) - WHEEL_BARS_RIGHT) {
        return ViewStep::Held;
    }
    symbol.mDrawBarIdx += bars;
    symbol.mLive = false;
    return ViewStep::Moved;
}

bool flingStep(Symbol &symbol, int step) {
    const int64_t next = symbol.mDrawBarIdx - step;
    // Reaching the start clamps to 0 and ends the fling; unlike a pan, it does not ask for older
    // history.
    if (next < 0) {
        symbol.mDrawBarIdx = 0;
        return false;
    }
    if (step < 0 && barCount(symbol) - next < MIN_BARS_RIGHT) {
        // The view keeps its bars: a fling never goes where a pan may not.
        return false;
    }
    symbol.mDrawBarIdx = next;
    return true;
}

int presetAfterPinch(int preset, double scaleAcc, int last) {
    if (scaleAcc == 0.0) {
        return preset;
    }
    // Only the direction counts: any mean scale of 1 or more is one preset up, and any below 1 is
    // one preset down. Exactly 0.0 means no pinch.
    if (scaleAcc >= 1.0) {
        return std::min(preset + 1, last);
    }
    return std::max(preset - 1, 0);
}

int boundedPixels(double value, double lowest, double highest) {
    // NaN is replaced by 0 before clamping; std::clamp would pass NaN through unchanged.
    return static_cast<int>(std::clamp(std::isnan(value) ? 0.0 : value, lowest, highest));
}

double bodyHeight(const ChartWindowSetting &setting) {
    return setting.currentHeight - HEADER_HEIGHT;
}

bool dragDivider(ChartWindowSetting &setting, double &dividerY, double y) {
    const double height = bodyHeight(setting);
    // Moves within DIVIDER_JITTER pixels are ignored, and a body height of zero or less is refused
    // before anything is divided by it.
    if (std::abs(dividerY - y) <= DIVIDER_JITTER || height <= 0) {
        return false;
    }
    // The drag counts only while dividerY is within a tenth of the body from the stored ratio.
    // With a 400 body and ratio 0.7, a dividerY of 330 is 0.125 off and is refused.
    if (std::abs(dividerY / height - setting.hBarsRatio) >= DIVIDER_REACH) {
        return false;
    }
    dividerY = y;
    setting.hBarsRatio = y / height;
    return true;
}

bool resizeEdge(ChartWindowSetting &setting, Edge edge, double delta, bool lockTopLeft) {
    switch (edge) {
    case Edge::Right:
        if (setting.currentWidth + delta < MIN_WINDOW_WIDTH) {
            return false;
        }
        setting.currentWidth += delta;
        return true;
    case Edge::Bottom:
        if (setting.currentHeight + delta < MIN_WINDOW_HEIGHT) {
            return false;
        }
        setting.currentHeight += delta;
        return true;
    case Edge::Left:
        if (lockTopLeft || setting.currentWidth - delta < MIN_WINDOW_WIDTH) {
            return false;
        }
        // The origin moves by delta and the size shrinks by the same amount, so the opposite edge
        // stays where it was.
        setting.x += delta;
        setting.currentWidth -= delta;
        return true;
    case Edge::Top:
        if (lockTopLeft || setting.currentHeight - delta < MIN_WINDOW_HEIGHT) {
            return false;
        }
        setting.y += delta;
        setting.currentHeight -= delta;
        return true;
    }
    return false;
}

std::optional<QPointF> crosshairFor(const std::vector<Bar> &bars, int64_t drawBarIdx, int tf, double pixPerBar,
                                    double height, int64_t a) {
    const auto count = static_cast<int64_t>(bars.size());
    if (bars.empty() || drawBarIdx < 0 || drawBarIdx >= count) {
        return std::nullopt;
    }
    const int64_t end = addMinutes(dt::minuteStart(bars.back().mDateTime), tf);
    // A time older than the bar just left of the view, or later than the last bar's end, falls
    // outside the drawn range.
    if ((drawBarIdx > 0 && a < bars[static_cast<size_t>(drawBarIdx - 1)].mDateTime) || end < a) {
        return std::nullopt;
    }
    int64_t i = drawBarIdx;
    // Walks right to the first bar whose end lies past a. The walk stops at the last bar, so a
    // time within the last bar lands on it.
    while (i < count - 1 && barEnd(bars[static_cast<size_t>(i)], tf) <= a) {
        ++i;
    }
    // x is the offset in bars from the first drawn bar times the bar width; y is two pixels above
    // the body's bottom.
    return QPointF(static_cast<double>(i - drawBarIdx) * pixPerBar, height - 2);
}

int64_t barStartTime(int64_t dateTime, int tf) {
    const int64_t start = dt::minuteStart(dateTime);
    // Rounds down to a multiple of tf within the hour: with tf 15, minute 47 loses 47 % 15 = 2
    // minutes, written as 200 in the hhmmss digits. A tf of 0 or less keeps the minute.
    return start - (tf > 0 ? dt::minute(start) % tf : 0) * 100;
}

int64_t addMinutes(int64_t dateTime, int64_t minutes) {
    return fromDateTime(toDateTime(dateTime).addSecs(minutes * 60));
}
