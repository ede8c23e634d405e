// Alerts that follow a drawn line, on real chart windows of one symbol: the level is the line's
// price at each bar's time on the alert's timeframe, it moves with the line, and a deleted line
// makes its alert say so instead of firing.

#include "../chart/chartwindowfixture.h"
#include "chart/alertmarks.h"
#include "chart/chartsession.h"
#include "chart/drawingeditor.h"
#include "chart/drawingstore.h"
#include "chart/drawingtoolbar.h"
#include "chart/linelevels.h"
#include "chart/replaybar.h"
#include "chart/replayclock.h"
#include "chart/viewport.h"
#include "core/replaystate.h"
#include "net/livebarwatch.h"
#include "signals/alertannouncer.h"
#include "signals/alertbook.h"
#include "signals/alertspage.h"
#include "signals/pushbanner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace {

// How many minutes after the line's first point the fed minutes start and end.
constexpr int FEED_FROM = 300;
constexpr int FEED_TO = 460;

class LineAlertTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        installPushBanner(&mHost);
        ChartWindow &minutes = open(WORLD);
        mH1 = &open(WORLD, QStringLiteral("H1"));
        installPriceAlerts(&mHost, QDBusConnection(QStringLiteral("no bus")));
        // The first whole hour of the loaded minutes, with room for the fed ones after it.
        const std::vector<Bar> &bars = minutes.symbol()->mT1Bars;
        ASSERT_GE(bars.size(), 60U + FEED_TO + 1);
        size_t first = 0;
        while (bars[first].mDateTime % 10000 != 0) {
            ++first;
        }
        mMinutes.assign(bars.begin() + static_cast<std::ptrdiff_t>(first), bars.end());
    }

    void TearDown() override {
        replayClock().stop();
        installLiveBarListener(nullptr);
        alertBook().setKeepLive({});
        alertBook().setLineLevel({});
        alertBook().setLineExists({});
        chartAlertHooks() = ChartAlertHooks{};
        ChartWindowTest::TearDown();
        alertBook().load();
    }

    [[nodiscard]] int64_t minuteAt(int offset) const { return mMinutes.at(static_cast<size_t>(offset)).mDateTime; }

    // A trend line rising one point an hour, 50 at its first point, going on past its second.
    uint64_t drawLine() {
        auto drawings = drawingsOf(WORLD);
        Drawing line = newDrawing(DrawingTool::Trend);
        line.id = drawings->nextId();
        line.points = {{minuteAt(0), 50}, {minuteAt(420), 57}};
        line.extendRight = true;
        drawings->put(line.id, line);
        return line.id;
    }

    static int addAlert(uint64_t line, int tf) {
        PriceAlert alert;
        alert.mSymbol = WORLD;
        alert.mDrawing = drawingRef(line);
        alert.mTf = tf;
        return alertBook().add(alert);
    }

    // Minutes at a flat price from FEED_FROM on, as the live stream announces them one by one.
    void feedFlat(double price) const {
        for (int offset = FEED_FROM; offset <= FEED_TO; ++offset) {
            Bar bar = mMinutes.at(static_cast<size_t>(offset));
            bar.mOpen = bar.mHigh = bar.mLow = bar.mClose = price;
            announceLiveBars(WORLD, std::span<const Bar>(&bar, 1));
        }
    }

    ChartWindow *mH1 = nullptr;
    std::vector<Bar> mMinutes;
};

struct LineCase {
    int tf;
    bool h1Window; // an H1 chart is open: its bars, else the minutes folded to hours
    double lift;   // the line moved up by this much after the alert was set
    int firedAt;   // minutes after the line's first point
    double level;
};

// Price 56.5 lies over the line until the line reaches it: on m1 at minute 390 (6:30); on H1 the
// line steps to 57 with the 7:00 bar. Lifted by 1 both come an hour earlier.
TEST_F(LineAlertTest, ASlopedLineAlertFiresWhereThePriceMeetsTheLineOnItsTimeframe) {
    // The H1 window closes for the last case only.
    const std::vector<LineCase> cases{{1, true, 0, 390, 56.5},
                                      {60, true, 0, 420, 57},
                                      {1, true, 1, 330, 56.5},
                                      {60, true, 1, 360, 57},
                                      {60, false, 0, 420, 57}};
    for (const LineCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "tf " << c.tf << " h1 " << c.h1Window << " lift " << c.lift);
        if (!c.h1Window && mH1 != nullptr) {
            delete mH1;
            mH1 = nullptr;
        }
        const uint64_t line = drawLine();
        const int id = addAlert(line, c.tf);
        if (c.lift != 0) {
            Drawing moved = *drawingsOf(WORLD)->find(line);
            for (AnchorPoint &point : moved.points) {
                point.price += c.lift;
            }
            drawingsOf(WORLD)->put(line, moved);
        }
        const size_t before = alertBook().log().entries().size();
        feedFlat(56.5);
        ASSERT_EQ(alertBook().log().entries().size(), before + 1);
        const AlertFiring &firing = alertBook().log().entries().back();
        EXPECT_EQ(firing.mAlertId, id);
        EXPECT_EQ(firing.mBar, minuteAt(c.firedAt));
        EXPECT_DOUBLE_EQ(firing.mLevel, c.level);
        alertBook().remove(id);
        drawingsOf(WORLD)->put(line, std::nullopt);
        alertBook().load(); // forgets the last minute seen, so the next case starts afresh
    }
}

// The chart's menu sets the alert on the selected line; deleting the line leaves the alert, which
// then never fires and says why on the alerts page.
TEST_F(LineAlertTest, TheMenuSetsALineAlertAndADeletedLineStopsIt) {
    ChartWindow &window = *mList.mWindows.front();
    const uint64_t line = drawLine();
    window.drawingEditor().select(line);
    QMenu menu;
    addDrawingEntries(menu, window.drawingEditor(), [](uint64_t) {});
    const QList<QAction *> actions = menu.actions();
    const auto entry = std::find_if(actions.begin(), actions.end(),
                                    [](const QAction *a) { return a->data() == QStringLiteral("draw_alert"); });
    ASSERT_NE(entry, actions.end());
    EXPECT_EQ((*entry)->text(), QStringLiteral("Alert on this line"));
    (*entry)->trigger();
    ASSERT_EQ(alertBook().alerts().size(), 1U);
    const PriceAlert alert = alertBook().alerts().front();
    EXPECT_EQ(alert.mDrawing, drawingRef(line));
    EXPECT_EQ(alert.mTf, 1);
    const auto marks = chartAlertHooks().marks(WORLD, 1);
    ASSERT_EQ(marks.size(), 1U);
    EXPECT_TRUE(marks[0].mOnLine);

    AlertsPage page(&mHost);
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("alertTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Trend line #") + drawingRef(line));
    EXPECT_TRUE(table->item(0, 6)->text().isEmpty());

    // The open page follows the deletion.
    window.drawingEditor().remove(line);
    EXPECT_TRUE(alertBook().lineGone(alert));
    EXPECT_TRUE(chartAlertHooks().marks(WORLD, 1).empty());
    feedFlat(56.5);
    EXPECT_TRUE(alertBook().log().entries().empty());
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), text(u"msg", u"alert_line_deleted"));
    EXPECT_EQ(table->item(0, 6)->text(), text(u"msg", u"alert_line_gone"));
}

// The alerts page offers the typed symbol's lines in place of a price.
TEST_F(LineAlertTest, TheAlertsPageSetsAnAlertOnALine) {
    const uint64_t line = drawLine();
    AlertsPage page(&mHost);
    auto *symbol = page.findChild<QLineEdit *>(QStringLiteral("alertSymbol"));
    auto *lines = page.findChild<QComboBox *>(QStringLiteral("alertLine"));
    auto *level = page.findChild<QLineEdit *>(QStringLiteral("alertLevel"));
    ASSERT_TRUE(symbol != nullptr && lines != nullptr && level != nullptr);
    symbol->setText(WORLD);
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(lines->itemText(1), QStringLiteral("Trend line #") + drawingRef(line));
    lines->setCurrentIndex(1);
    EXPECT_FALSE(level->isEnabled());
    page.findChild<QPushButton *>(QStringLiteral("alertAdd"))->click();
    ASSERT_EQ(alertBook().alerts().size(), 1U);
    EXPECT_EQ(alertBook().alerts().front().mDrawing, drawingRef(line));
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("alertTable"));
    EXPECT_EQ(table->item(0, 2)->text(), lines->itemText(1));
    // Choosing a price alert shows the price again.
    lines->setCurrentIndex(0);
    level->setText(QStringLiteral("55"));
    page.findChild<QPushButton *>(QStringLiteral("alertAdd"))->click();
    ASSERT_EQ(alertBook().alerts().size(), 2U);
    table->selectRow(0);
    EXPECT_EQ(lines->currentIndex(), 1);
    table->selectRow(1);
    EXPECT_EQ(lines->currentIndex(), 0);
    EXPECT_EQ(level->text(), QStringLiteral("55"));
}

// A replay steps its copy through bars across a level and a horizontal line at it: the past is not
// the market, nothing fires. A live minute across the level during the replay still fires.
TEST_F(LineAlertTest, AReplayAcrossTheLevelsFiresNothingWhileLiveMinutesStillDo) {
    ChartWindow &window = *mList.mWindows.front();
    const std::vector<Bar> &minutes = window.symbol()->mT1Bars;
    const size_t from = minutes.size() - 200;
    double low = minutes[from].mLow;
    double high = minutes[from].mHigh;
    for (size_t k = from; k < from + 100; ++k) {
        low = std::min(low, minutes[k].mLow);
        high = std::max(high, minutes[k].mHigh);
    }
    const double level = (low + high) / 2;
    auto drawings = drawingsOf(WORLD);
    Drawing line = newDrawing(DrawingTool::Horizontal);
    line.id = drawings->nextId();
    line.points = {{minutes[from].mDateTime, level}};
    drawings->put(line.id, line);
    PriceAlert fixed;
    fixed.mSymbol = WORLD;
    fixed.mPrice = level;
    alertBook().add(fixed);
    addAlert(line.id, 1);

    ASSERT_TRUE(startReplay(window, minutes[from].mDateTime));
    ASSERT_TRUE(replayActive());
    double replayedLow = level;
    double replayedHigh = level;
    for (int step = 0; step < 100; ++step) {
        ASSERT_TRUE(replayClock().step());
        const Bar &shown = window.session().symbol().mT1Bars.back();
        replayedLow = std::min(replayedLow, shown.mLow);
        replayedHigh = std::max(replayedHigh, shown.mHigh);
    }
    ASSERT_LT(replayedLow, level) << "the replay went under the level";
    ASSERT_GT(replayedHigh, level) << "and over it";
    EXPECT_TRUE(alertBook().log().entries().empty());

    Bar live = minutes.back();
    live.mOpen = live.mHigh = live.mLow = live.mClose = level - 1;
    announceLiveBars(WORLD, std::span<const Bar>(&live, 1));
    live.mDateTime = addMinutes(live.mDateTime, 1);
    live.mOpen = live.mLow = level - 1;
    live.mHigh = live.mClose = level + 1;
    announceLiveBars(WORLD, std::span<const Bar>(&live, 1));
    ASSERT_TRUE(replayActive());
    EXPECT_EQ(alertBook().log().entries().size(), 2U) << "both alerts: the live market crossed them";
}

// A rectangle has no price to follow: no entry for it.
TEST_F(LineAlertTest, OnlyLinesOfferAnAlert) {
    ChartWindow &window = *mList.mWindows.front();
    auto drawings = drawingsOf(WORLD);
    Drawing box = newDrawing(DrawingTool::Rectangle);
    box.id = drawings->nextId();
    box.points = {{minuteAt(0), 50}, {minuteAt(60), 51}};
    drawings->put(box.id, box);
    window.drawingEditor().select(box.id);
    QMenu menu;
    addDrawingEntries(menu, window.drawingEditor(), [](uint64_t) {});
    const QList<QAction *> actions = menu.actions();
    EXPECT_TRUE(std::none_of(actions.begin(), actions.end(),
                             [](const QAction *a) { return a->data() == QStringLiteral("draw_alert"); }));
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                            [](const QAction *a) { return a->data() == QStringLiteral("draw_delete"); }));
}

} // namespace
