// Where the time grid lines go and what is written under them.

#include "analysis/indicatorfactory.h"
#include "chart/chartfonts.h"
#include "chart/timegrid.h"
#include "chartscenes.h"
#include "core/appdata.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "goldenimage.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Two bars: the previous one and the one tested (a = 1).
std::vector<Bar> pair(int64_t previous, int64_t current) {
    // Splits yyyymmddhhmmss into the date and the time of day. For example, 20210802111500 /
    // 1000000 = 20210802 and 20210802111500 % 1000000 = 111500. The prices are fixed, since the
    // grid reads only times.
    const auto bar = [](int64_t dateTime) { return Bar(dateTime / 1000000, dateTime % 1000000, 10, 11, 9, 10, 100); };
    return {bar(previous), bar(current)};
}

// Named values for the fx argument, so each row reads as a world symbol or a local one.
constexpr bool FX = true;
constexpr bool VN = false;

TEST(TimeGrid, ToDrawTimeGrid) {
    struct Case {
        int64_t previous;
        int64_t current;
        int tf;
        bool fx;
        // The level that toDrawTimeGrid returns. In these rows 0 is no line, 1 a plain line, 2 a
        // new day, 3 a new month and 4 a new year.
        int expected;
        const char *why;
    };

    // Paired FX rows show that a world symbol ignores the lunch break, the 14:30 cut-off and the
    // session opening. A larger gap still yields 0 when the current bar falls inside the lunch
    // break.
    const Case cases[] = {
        {20210802111400, 20210802111500, 1, VN, 1, "m1: a quarter hour"},
        {20210802111500, 20210802111600, 1, VN, 0, "m1: not a quarter hour"},
        {20210802112900, 20210802113000, 1, VN, 0, "lunch break from 11:30 on: no line"},
        {20210802124400, 20210802124500, 1, VN, 0, "still the lunch break at 12:45"},
        {20210802125900, 20210802130000, 1, VN, 1, "13:00 opens the afternoon"},
        {20210802112900, 20210802113000, 1, FX, 1, "a world symbol has no lunch break"},
        {20210802142900, 20210802143000, 1, VN, 0, "from 14:30 on: no line"},
        {20210802144400, 20210802144500, 1, VN, 0, "the closing auction: no line"},
        {20210802142900, 20210802143000, 1, FX, 1, "a world symbol trades on"},
        {20211231140000, 20220103090000, 1, VN, 4, "a new year"},
        {20210730140000, 20210802090000, 1, VN, 3, "a new month"},
        {20210802140000, 20210803090000, 1, VN, 2, "a new day"},
        {20210802140000, 20210803113000, 1, VN, 0, "a new day inside the lunch break still gets no line"},
        {20210802095700, 20210802100000, 3, VN, 1, "m3: the full hour"},
        {20210802102700, 20210802103000, 3, VN, 0, "m3: the half hour is not"},
        {20210802085500, 20210802090000, 5, VN, 1, "m5: 09:00, hour divisible by 3"},
        {20210802095500, 20210802100000, 5, VN, 0, "m5: 10:00 is not"},
        {20210802102500, 20210802103000, 5, VN, 1, "m5: 10:30 for hours of remainder 1"},
        {20210802092500, 20210802093000, 5, VN, 0, "m5: 09:30 is not"},
        {20210802115500, 20210802120000, 5, FX, 1, "m5: 12:00"},
        {20210802085000, 20210802090000, 10, VN, 1, "m10: the session opens"},
        {20210802085000, 20210802090500, 15, VN, 1, "m15: 09:05 rounds down to 09:00"},
        {20210802085000, 20210802090500, 10, FX, 0, "m10: a world symbol has no session opening"},
        {20210802114500, 20210802120000, 15, FX, 1, "m15: hour divisible by 3"},
        {20210802094500, 20210802100000, 15, VN, 0, "m15: 10:00 is not"},
        {20210803083000, 20210803090000, 30, VN, 1, "m30: 09:00 on an odd day"},
        {20210802083000, 20210802090000, 30, VN, 0, "m30: not on an even day"},
        {20210802113000, 20210802120000, 30, FX, 1, "m30: hour divisible by 6"},
        {20210803083000, 20210803090000, 30, FX, 0, "m30: a world symbol has no session opening"},
        {20210802110000, 20210802120000, 60, FX, 1, "H1 world: hour divisible by 12"},
        {20210802120000, 20210802130000, 60, FX, 0, "H1 world: 13:00 is not"},
        {20210804080000, 20210804090000, 60, VN, 1, "H1: hour 9 on a day of remainder 1 by 3"},
        {20210805080000, 20210805090000, 60, VN, 0, "H1: not on day 5"},
        {20210804090000, 20210804100000, 60, VN, 0, "H1: 10:00 is not"},
        {20210807080000, 20210807090000, 120, VN, 1, "H2: hour 9 on day 7"},
        {20210807010000, 20210807020000, 120, FX, 0, "H2 world: only hour 0"},
        {20210813080000, 20210813090000, 240, VN, 1, "H4: 09:00 on day 13"},
        {20210812080000, 20210812090000, 240, VN, 0, "H4: not on day 12"},
        {20210805080000, 20210805120000, 240, FX, 0, "H4 world: only hour 0"},
        {20210802090000, 20210802100000, 1440, VN, 0, "D1: only a new date gives a line"},
        {20210802090000, 20210803090000, 1440, VN, 2, "D1: each new date"},
    };
    for (const Case &c : cases) {
        // Index 1 is always the bar under test; index 0 is only there to be compared with.
        EXPECT_EQ(toDrawTimeGrid(1, pair(c.previous, c.current), c.tf, c.fx), c.expected) << c.why;
    }
    // Bar 0 has no bar before it, so it gets no line even at a quarter hour.
    EXPECT_EQ(toDrawTimeGrid(0, pair(20210802111400, 20210802111500), 1, VN), 0) << "the first bar has no line";
}

TEST(TimeGrid, TimeLabels) {
    struct Case {
        int64_t previous;
        int64_t current;
        int tf;
        // The grid level is given directly, not computed from the bars. In these rows, level 1
        // writes h:mm, 2 writes d/m (after the time for intraday bars), 3 writes a month name on
        // day 1 and otherwise d/m, and 4 writes the year.
        int grid;
        const char *label;
        const char *why;
    };

    const Case cases[] = {
        {20210802092900, 20210802093000, 1, 1, "9:30", "930 gives 9:30"},
        {20210802141400, 20210802141500, 1, 1, "14:15", "1415 gives 14:15"},
        {20210802004400, 20210802004500, 1, 1, "0:45", "45 gives 0:45"},
        {20210802000400, 20210802000500, 1, 1, "0:05", "5 keeps two minute digits"},
        {20210802140000, 20210803090000, 1, 2, "9:00 3/8", "a new day adds day/month"},
        {20211231220000, 20220101000000, 60, 4, "2022", "a new year"},
        {20210731230000, 20210801000000, 60, 3, "Aug", "day 1 at midnight: the month"},
        {20210802230000, 20210803000000, 60, 2, "3/8", "midnight of a new day"},
        {20210802090000, 20210809090000, 7200, 2, "9/8", "a weekly bar is labelled with its date"},
        {20210802090000, 20210803090000, 1440, 2, "3/8", "so is a daily bar, whatever its first trade's time"},
        {20210730090000, 20210802090000, 1440, 3, "2/8", "the first day of a month is not always day 1"},
        {20210630090000, 20210701090000, 1440, 3, "Jul", "day 1 gets the month's name"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(timeLabel(1, pair(c.previous, c.current), c.tf, c.grid), QString::fromLatin1(c.label)) << c.why;
    }
}

// An intraday bar gives h:mm followed by d/m/yy. A tf of 1440 drops the time.
TEST(TimeGrid, CrosshairDateLabel) {
    EXPECT_EQ(crosshairDateLabel(20210802093000, 1), QStringLiteral("9:30 2/8/21"));
    EXPECT_EQ(crosshairDateLabel(20201105004500, 15), QStringLiteral("0:45 5/11/20"));
    EXPECT_EQ(crosshairDateLabel(20210802090000, 1440), QStringLiteral("2/8/21")) << "a daily bar: its date";
}

// Bars at the given datetimes (yyyymmddhhmmss); the prices do not matter to the axis.
std::vector<Bar> barsAt(const std::vector<int64_t> &dateTimes) {
    // The same split as in pair: yyyymmdd from the integer division, hhmmss from the remainder.
    std::vector<Bar> bars;
    for (const int64_t dateTime : dateTimes) {
        bars.emplace_back(dateTime / 1000000, dateTime % 1000000, 10, 11, 9, 10, 100);
    }
    return bars;
}

// Datetimes of weekdays from `from` on, each at the given times of day (hhmmss), `count` in all.
std::vector<int64_t> sessions(QDate from, const std::vector<int64_t> &times, size_t count) {
    std::vector<int64_t> dateTimes;
    // Advances one calendar day at a time until count datetimes exist. Saturdays and Sundays
    // (dayOfWeek 6 and 7) add nothing but still advance the day.
    for (QDate day = from; dateTimes.size() < count; day = day.addDays(1)) {
        // The count check inside the inner loop stops part way through a day, so the last day may
        // be partial.
        for (size_t t = 0; t < times.size() && dateTimes.size() < count && day.dayOfWeek() <= 5; ++t) {
            // Packs the date as yyyymmdd and shifts it past six time digits; 2021-08-02 with 90000
            // gives 20210802090000.
            dateTimes.push_back((day.year() * 10000LL + day.month() * 100LL + day.day()) * 1000000 + times[t]);
        }
    }
    return dateTimes;
}

// Minutes from 540 (09:00) to 865 (14:25), in steps of 5, skipping 690 to 775 (11:30 to 12:55).
// That leaves 30 morning and 18 afternoon times, 48 a day. For example, m = 575 gives 9 × 10000 +
// 35 × 100 = 93500.
std::vector<int64_t> fiveMinuteTimes() {
    std::vector<int64_t> times;
    for (int m = 9 * 60; m < 14 * 60 + 30; m += 5) {
        if (m < 11 * 60 + 30 || m >= 13 * 60) {
            times.push_back((m / 60) * 10000LL + (m % 60) * 100LL);
        }
    }
    return times;
}

// About the width of a size-9 character of the chart's font.
double sixPerCharacter(const QString &text) {
    return 6.0 * static_cast<double>(text.size());
}

struct AxisScene {
    const char *name;
    std::vector<Bar> bars;
    int tf;
    double pixPerBar;
    // The number of bars in the visible span. layoutTimeAxis is given these bars across count ×
    // pixPerBar pixels.
    int count;
    const char *style; // what every label looks like
};

std::vector<AxisScene> axisScenes() {
    // A daily label is a four-digit year, or d/m with an optional /yyyy. An intraday label may
    // also be h:mm, or d/m/yyyy with an optional leading time.
    const char *daily = R"(^(\d{4}|\d{1,2}/\d{1,2}(/\d{4})?)$)";
    const char *intraday = R"(^(\d{4}|\d{1,2}:\d{2}|\d{1,2}/\d{1,2}|(\d{1,2}:\d{2} )?\d{1,2}/\d{1,2}/\d{4})$)";
    // New Year's first weekday, 2022-01-03, is bar 110 of the days.
    const auto days = [](size_t count) { return barsAt(sessions(QDate(2021, 8, 2), {90000}, count)); };
    // 190 Mondays at 09:00 from 2019-07-01. With 160 visible, every span holds at least one new
    // year.
    std::vector<int64_t> weekStarts;
    for (QDate monday(2019, 7, 1); weekStarts.size() < 190; monday = monday.addDays(7)) {
        weekStarts.push_back((monday.year() * 10000LL + monday.month() * 100LL + monday.day()) * 1000000 + 90000);
    }
    // Each scene crosses New Year. For example, m5 starts on 2021-12-29 at 48 bars a weekday, so
    // 400 bars run into January 2022. D1 squeezed shows 360 bars at one pixel each.
    return {
        {"D1", days(150), 1440, 8.0, 80, daily},
        {"D1 squeezed", days(400), 1440, 1.0, 360, daily},
        {"W1", barsAt(weekStarts), 7200, 4.0, 160, daily},
        {"H1", barsAt(sessions(QDate(2021, 12, 1), {90000, 100000, 110000, 130000, 140000}, 200)), 60, 8.0, 150,
         intraday},
        {"m5", barsAt(sessions(QDate(2021, 12, 29), fiveMinuteTimes(), 400)), 5, 4.0, 300, intraday},
    };
}

// The bars of the span that start a later year than the bar before them.
std::vector<int64_t> yearStarts(const std::vector<Bar> &bars, const TimeAxisSpan &span) {
    std::vector<int64_t> starts;
    // Starts at bar 1 or later, so bar a - 1 always exists. A span starting at bar 0 can never
    // count bar 0 as a year start.
    for (int64_t a = std::max<int64_t>(span.first, 1); a < span.first + span.count; ++a) {
        // Dividing by 10^10 keeps only the year: 20220103090000 / 10^10 = 2022.
        if (bars[static_cast<size_t>(a)].mDateTime / 10000000000 >
            bars[static_cast<size_t>(a - 1)].mDateTime / 10000000000) {
            starts.push_back(a);
        }
    }
    return starts;
}

// Wherever the chart is scrolled, a desktop marks each year boundary with its year and writes the
// year on its first label; no label comes near another; one chart writes its dates one way.
TEST(TimeAxis, ADesktopMarksEveryYearAndKeepsItsLabelsApart) {
    for (const AxisScene &scene : axisScenes()) {
        const QRegularExpression style(QString::fromLatin1(scene.style));
        // The first bar of the span that ends on the last bar. Spans start up to 30 bars before
        // this, in steps of 3, and never before 0. For D1 that gives 150 - 80 = 70, so spans start
        // at 40 to 70, and each covers bar 110.
        const auto last = static_cast<int64_t>(scene.bars.size()) - scene.count;
        for (int64_t first = std::max<int64_t>(0, last - 30); first <= last; first += 3) {
            // Right is the width of the bars plus 40 pixels; labels must fit between 0 and it.
            const TimeAxisSpan span{first,    scene.count, scene.pixPerBar,
                                    scene.tf, false,       scene.pixPerBar * scene.count + 40.0};
            // The final true selects the desktop layout; the phone test below passes false.
            const std::vector<TimeAxisLabel> labels = layoutTimeAxis(scene.bars, span, sixPerCharacter, true);
            const std::string where = std::string(scene.name) + " from bar " + std::to_string(first);
            ASSERT_FALSE(labels.empty()) << where;
            const std::vector<int64_t> years = yearStarts(scene.bars, span);
            // Without a year boundary in the span, the year checks would pass vacuously.
            ASSERT_FALSE(years.empty()) << where << ": the scene spans a year boundary";
            for (const int64_t start : years) {
                const QString year = QString::number(scene.bars[static_cast<size_t>(start)].mDateTime / 10000000000);
                EXPECT_TRUE(
                    std::any_of(labels.begin(), labels.end(),
                                [&](const TimeAxisLabel &label) { return label.bar == start && label.text == year; }))
                    << where << ": no " << year.toStdString() << " at bar " << start;
            }
            EXPECT_TRUE(labels.front().text.contains(QRegularExpression(QStringLiteral("\\d{4}$"))))
                << where << ": the first label " << labels.front().text.toStdString();
            // Each label must match the scene's single style, lie inside 0..right, not overlap the
            // label before it, and sit at least 12 bars after it.
            for (size_t i = 0; i < labels.size(); ++i) {
                EXPECT_TRUE(style.match(labels[i].text).hasMatch()) << where << ": " << labels[i].text.toStdString();
                EXPECT_GE(labels[i].left, 0.0) << where;
                EXPECT_LE(labels[i].left + labels[i].width, span.right) << where;
                if (i > 0) {
                    EXPECT_FALSE(labels[i].overlaps(labels[i - 1].left, labels[i - 1].left + labels[i - 1].width))
                        << where << ": " << labels[i - 1].text.toStdString() << " and " << labels[i].text.toStdString();
                    EXPECT_GE(labels[i].bar - labels[i - 1].bar, 12) << where;
                }
            }
        }
    }
}

// A phone keeps its rule: from the left, twelve bars apart, labelled by timeLabel; a label that
// would write over the one before it is left out.
TEST(TimeAxis, APhoneKeepsItsRuleButLeavesOutAnOverlappingLabel) {
    struct Case {
        double pixPerBar;
        std::vector<int64_t> expected;
    };

    const std::vector<Bar> days = barsAt(sessions(QDate(2021, 8, 2), {90000}, 60));
    // Each label is 30 pixels wide whatever its text. At 2 pixels per bar a label covers 15 bars,
    // more than the 12-bar step, so labels start to be left out.
    const auto thirty = [](const QString &) { return 30.0; };
    const std::vector<Case> cases{
        {8.0, {1, 13, 25, 37, 49}}, // 96 pixels apart
        {2.0, {1, 26, 44}},         // 13 to 25 would overlap 1, so 26 is the next line; then 44
    };
    for (const Case &c : cases) {
        const TimeAxisSpan span{0, 60, c.pixPerBar, 1440, false, 60 * c.pixPerBar + 40.0};
        const std::vector<TimeAxisLabel> labels = layoutTimeAxis(days, span, thirty, false);
        std::vector<int64_t> bars;
        for (const TimeAxisLabel &label : labels) {
            bars.push_back(label.bar);
            // The phone layout keeps timeLabel's text for the label's own grid level.
            EXPECT_EQ(label.text, timeLabel(label.bar, days, 1440, label.grid));
        }
        EXPECT_EQ(bars, c.expected) << c.pixPerBar;
    }
}

// The crosshair's date hides the labels it would come near, and only those.
TEST(TimeAxis, TheCrosshairDateHidesTheLabelsItWouldCover) {
    struct Case {
        double from;
        double to;
        std::vector<QString> shown;
    };

    std::vector<TimeAxisLabel> labels;
    // The labels cover 0–30, 50–80 and 100–130.
    for (const auto &[left, text] : {std::pair{0.0, "1/8"}, std::pair{50.0, "13/8"}, std::pair{100.0, "2022"}}) {
        TimeAxisLabel label;
        label.left = left;
        label.width = 30.0;
        label.text = QString::fromLatin1(text);
        labels.push_back(label);
    }
    // The crosshair date at 84–92 is 4 pixels past 13/8 and hides it, while at 87–93 it is 7
    // pixels clear of both neighbours and hides neither. The 20–120 case overlaps all three
    // labels.
    const std::vector<Case> cases{
        {60.0, 90.0, {"1/8", "2022"}},
        {84.0, 92.0, {"1/8", "2022"}}, // closer than the gap to the end of 13/8
        {87.0, 93.0, {"1/8", "13/8", "2022"}},
        {20.0, 120.0, {}},
    };
    for (const Case &c : cases) {
        std::vector<QString> shown;
        for (const TimeAxisLabel &label : labelsClearOf(labels, c.from, c.to)) {
            shown.push_back(label.text);
        }
        EXPECT_EQ(shown, c.shown) << c.from << " " << c.to;
    }
}

class TimeAxisPicture : public ::testing::Test {
protected:
    // ASSERT_NO_FATAL_FAILURE stops the test here if preparing to paint fails, before any
    // rendering.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("VNM")})); }

    // Resets the shared symbolServices and appData's symbol names, so later tests do not inherit
    // this test's set-up.
    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
    }

    LiveChannel mLive; // the live look: no offline banner or glyph
};

// A daily chart across New Year: "2022" at the first bar of January, the first label with its year,
// and the crosshair's date beside a label that gives way to it.
TEST_F(TimeAxisPicture, TheYearAtAYearBoundary) {
    const auto offscreen =
        scenes::chart(QStringLiteral("D1"), 2, scenes::pricePath(scenes::dailyOpens(130), 24000.0, 300.0, 5));
    scenes::enableOnly(offscreen->chartSymbol(), {});
    // Puts the crosshair at this point, so its date is drawn on the axis beside the labels.
    offscreen->setTapPoint(QPointF(240.0, 120.0));
    // Renders 640 × 300 and compares the result with the stored image named year_boundary.
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(640, 300)), QStringLiteral("year_boundary")));
}

} // namespace
