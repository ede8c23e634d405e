#include "timegrid.h"

#include "chart/textstyle.h"
#include "core/datetime.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char *, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int64_t LUNCH_START = 113000;
constexpr int64_t AFTERNOON_START = 130000;
constexpr int64_t CLOSING_MINUTES = 143000;
constexpr int64_t SESSION_OPEN_HOUR = 9;
constexpr int D1 = 1440;
constexpr int ORDINARY = 1;
constexpr int NEW_DAY = 2;
constexpr int NEW_YEAR = 4;
// Two time grid lines are at least this many bars apart.
constexpr int64_t SPACING = 12;
// Two labels keep at least this many pixels between them.
constexpr double LABEL_GAP = 6.0;

// Whether bar a opens a later year, month or date than bar a - 1: 4, 3, 2, or 0.
int newPeriod(int64_t now, int64_t before) {
    if (dt::year(now) > dt::year(before)) {
        return 4;
    }
    if (dt::date(now) / 100 > dt::date(before) / 100) {
        return 3;
    }
    return dt::date(now) > dt::date(before) ? 2 : 0;
}

// The grid rule of each intraday timeframe for a bar that starts no new date.
bool ordinaryLine(int64_t dateTime, int tf, bool fx) {
    const int64_t hour = dt::hour(dateTime);
    const int64_t minute = dt::minute(dateTime);
    const int64_t day = dt::day(dateTime);
    const int64_t rounded = tf > 0 ? minute - minute % tf : minute;
    const bool sessionOpen = hour == SESSION_OPEN_HOUR && minute == 0;
    switch (tf) {
    case 1:
        return minute % 15 == 0;
    case 3:
        return rounded % 60 == 0;
    case 5:
        // Every 90 minutes: hh:00 for hours divisible by 3, hh:30 for hours of remainder 1.
        return rounded % 30 == 0 && (10 * hour + (rounded == 30 ? 5 : 0)) % 15 == 0;
    case 10:
    case 15:
        return (!fx && hour == SESSION_OPEN_HOUR && rounded == 0) || (minute == 0 && hour % 3 == 0);
    case 30:
        return (!fx && sessionOpen && day % 2 == 1) || (minute == 0 && hour % 6 == 0);
    case 60:
        return fx ? minute == 0 && hour % 12 == 0 : hour == SESSION_OPEN_HOUR && day % 3 == 1;
    case 120:
        return fx ? minute == 0 && hour == 0 && day % 2 == 1 : hour == SESSION_OPEN_HOUR && day % 3 == 1;
    case 240:
        return fx ? minute == 0 && hour == 0 && day % 4 == 1 : sessionOpen && day % 12 == 1;
    default:
        return false;
    }
}

QString dayMonth(int64_t dateTime) {
    return QStringLiteral("%1/%2").arg(dt::day(dateTime)).arg(dt::month(dateTime));
}

struct Candidate {
    int64_t bar;
    int grid;
};

// The drawn bars that would take a grid line, left to right.
std::vector<Candidate> candidatesOf(const std::vector<Bar> &bars, const TimeAxisSpan &span) {
    std::vector<Candidate> candidates;
    for (int i = 0; i < span.count; ++i) {
        const int64_t a = span.first + i;
        const int grid = a >= 1 ? toDrawTimeGrid(a, bars, span.tf, span.fx) : 0;
        if (grid > 0) {
            candidates.push_back({a, grid});
        }
    }
    return candidates;
}

TimeAxisLabel place(const Candidate &at, QString text, const TimeAxisSpan &span, const TextWidth &width) {
    TimeAxisLabel label;
    label.bar = at.bar;
    label.grid = at.grid;
    label.x = span.lead + static_cast<double>(at.bar - span.first) * span.pixPerBar;
    label.width = width(text);
    label.text = std::move(text);
    label.left = TextStyle::leftWithin(label.x, label.width, 0.0, span.right);
    return label;
}

// A bar that starts a date, and any daily or weekly bar, is written as its date.
bool writtenAsDate(int tf, int grid) {
    return tf >= D1 || grid >= NEW_DAY;
}

// A desktop's label: the year, day/month, or the time of day; never a month's name, so that one
// chart writes its dates in one way.
QString desktopLabel(int64_t dateTime, int tf, int grid) {
    if (grid == NEW_YEAR) {
        return QString::number(dt::year(dateTime));
    }
    return writtenAsDate(tf, grid) ? dayMonth(dateTime) : timeOfDayLabel(dateTime);
}

// The first label of a desktop's axis tells the year the chart starts in.
QString datedLabel(int64_t dateTime, int tf, int grid) {
    const QString date = dayMonth(dateTime) + QLatin1Char('/') + QString::number(dt::year(dateTime));
    return writtenAsDate(tf, grid) ? date : timeOfDayLabel(dateTime) + QLatin1Char(' ') + date;
}

bool clashes(const std::vector<TimeAxisLabel> &labels, const TimeAxisLabel &label) {
    return std::any_of(labels.begin(), labels.end(), [&label](const TimeAxisLabel &other) {
        return other.overlaps(label.left, label.left + label.width);
    });
}

bool tooClose(const std::vector<TimeAxisLabel> &labels, int64_t bar) {
    return std::any_of(labels.begin(), labels.end(),
                       [bar](const TimeAxisLabel &other) { return std::abs(other.bar - bar) < SPACING; });
}

std::vector<TimeAxisLabel> phoneAxis(const std::vector<Bar> &bars, const TimeAxisSpan &span, const TextWidth &width) {
    std::vector<TimeAxisLabel> labels;
    int64_t last = -SPACING;
    for (const Candidate &candidate : candidatesOf(bars, span)) {
        if (candidate.bar - last < SPACING) {
            continue;
        }
        TimeAxisLabel label = place(candidate, timeLabel(candidate.bar, bars, span.tf, candidate.grid), span, width);
        // A label that would write over the one before it is left out, line and all.
        if (!labels.empty() && labels.back().overlaps(label.left, label.left + label.width)) {
            continue;
        }
        labels.push_back(std::move(label));
        last = candidate.bar;
    }
    return labels;
}

// The leftmost label gets its year. Labels it then covers give way, unless one of them marks a
// longer period (a new year, month or day before an ordinary line): then the leftmost label gives
// way and the next one is tried.
void giveFirstItsYear(std::vector<TimeAxisLabel> &labels, const std::vector<Bar> &bars, const TimeAxisSpan &span,
                      const TextWidth &width) {
    while (!labels.empty() && labels.front().grid != NEW_YEAR) {
        const Candidate at{labels.front().bar, labels.front().grid};
        TimeAxisLabel dated =
            place(at, datedLabel(bars[static_cast<size_t>(at.bar)].mDateTime, span.tf, at.grid), span, width);
        const auto covered = [&dated](const TimeAxisLabel &other) {
            return other.overlaps(dated.left, dated.left + dated.width);
        };
        const bool longerCovered =
            std::any_of(labels.begin() + 1, labels.end(),
                        [&covered, &at](const TimeAxisLabel &other) { return other.grid > at.grid && covered(other); });
        labels.erase(labels.begin());
        if (!longerCovered) {
            labels.erase(std::remove_if(labels.begin(), labels.end(), covered), labels.end());
            labels.insert(labels.begin(), std::move(dated));
            return;
        }
    }
}

std::vector<TimeAxisLabel> desktopAxis(const std::vector<Bar> &bars, const TimeAxisSpan &span, const TextWidth &width) {
    const std::vector<Candidate> candidates = candidatesOf(bars, span);
    std::vector<TimeAxisLabel> labels;
    for (int grid = NEW_YEAR; grid >= ORDINARY; --grid) {
        for (const Candidate &candidate : candidates) {
            if (candidate.grid != grid || tooClose(labels, candidate.bar)) {
                continue;
            }
            const int64_t dateTime = bars[static_cast<size_t>(candidate.bar)].mDateTime;
            TimeAxisLabel label = place(candidate, desktopLabel(dateTime, span.tf, grid), span, width);
            if (!clashes(labels, label)) {
                labels.push_back(std::move(label));
            }
        }
    }
    std::sort(labels.begin(), labels.end(),
              [](const TimeAxisLabel &a, const TimeAxisLabel &b) { return a.bar < b.bar; });
    giveFirstItsYear(labels, bars, span, width);
    return labels;
}

} // namespace

bool TimeAxisLabel::overlaps(double from, double to) const {
    return left < to + LABEL_GAP && from < left + width + LABEL_GAP;
}

std::vector<TimeAxisLabel> layoutTimeAxis(const std::vector<Bar> &bars, const TimeAxisSpan &span,
                                          const TextWidth &width, bool desktop) {
    if (span.count <= 0 || span.first < 0 || span.first + span.count > static_cast<int64_t>(bars.size())) {
        return {};
    }
    return desktop ? desktopAxis(bars, span, width) : phoneAxis(bars, span, width);
}

std::vector<TimeAxisLabel> labelsClearOf(const std::vector<TimeAxisLabel> &labels, double from, double to) {
    std::vector<TimeAxisLabel> clear;
    std::copy_if(labels.begin(), labels.end(), std::back_inserter(clear),
                 [from, to](const TimeAxisLabel &label) { return !label.overlaps(from, to); });
    return clear;
}

int toDrawTimeGrid(int64_t a, const std::vector<Bar> &bars, int tf, bool fx) {
    if (a <= 0 || a >= static_cast<int64_t>(bars.size())) {
        return 0;
    }
    const int64_t now = bars[static_cast<size_t>(a)].mDateTime;
    const int64_t time = dt::time(now);
    if (!fx && (time >= CLOSING_MINUTES || (time >= LUNCH_START && time < AFTERNOON_START))) {
        return 0;
    }
    const int period = newPeriod(now, bars[static_cast<size_t>(a - 1)].mDateTime);
    if (period > 0) {
        return period;
    }
    return ordinaryLine(now, tf, fx) ? 1 : 0;
}

QString timeLabel(int64_t a, const std::vector<Bar> &bars, int tf, int grid) {
    if (a < 0 || a >= static_cast<int64_t>(bars.size())) {
        return {};
    }
    const int64_t now = bars[static_cast<size_t>(a)].mDateTime;
    if (a > 0) {
        const int64_t before = bars[static_cast<size_t>(a - 1)].mDateTime;
        const bool laterDate = dt::date(now) > dt::date(before);
        // A daily or weekly bar carries the time of its first trade, but it stands for a whole
        // day: it is labelled by its date, as a bar at midnight is.
        const bool midnight = dt::hour(now) == 0 || tf >= D1;
        if (dt::year(now) > dt::year(before)) {
            return QString::number(dt::year(now));
        }
        if (dt::day(now) == 1 && midnight && laterDate) {
            const int64_t month = dt::month(now);
            return month >= 1 && month <= 12 ? QString::fromLatin1(MONTHS[static_cast<size_t>(month - 1)]) : QString();
        }
        if (midnight && dt::date(now) != dt::date(before)) {
            return dayMonth(now);
        }
    }
    QString label = timeOfDayLabel(now);
    if (grid == 2) {
        label += QLatin1Char(' ') + dayMonth(now);
    }
    return label;
}

QString timeOfDayLabel(int64_t dateTime) {
    const int64_t hhmm = dt::hhmm(dateTime);
    if (hhmm >= 100) {
        return QStringLiteral("%1:%2").arg(hhmm / 100).arg(hhmm % 100, 2, 10, QLatin1Char('0'));
    }
    // Minutes past midnight keep two digits: 5 is 0:05, not 0:5.
    return QStringLiteral("0:%1").arg(hhmm, 2, 10, QLatin1Char('0'));
}

QString crosshairDateLabel(int64_t dateTime, int tf) {
    const QString date = QStringLiteral("%1/%2").arg(dayMonth(dateTime)).arg(dt::year(dateTime) % 100);
    return tf >= D1 ? date : timeOfDayLabel(dateTime) + QLatin1Char(' ') + date;
}
