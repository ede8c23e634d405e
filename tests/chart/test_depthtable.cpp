#include "chart/depthtable.h"
#include "chartwindowfixture.h"
#include "core/translations.h"
#include "depthflood.h"
#include "net/livestream.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWebSocket>

#include <algorithm>

namespace {

// A depth frame of a world symbol, five levels a side, every volume the given one.
QString fiveLevels(int volume) {
    const QString v = QString::number(volume);
    return WORLD +
           QStringLiteral("[1.10|1.09|1.08|1.07|1.06|%1|%1|%1|%1|%1|1.11|1.12|1.13|1.14|1.15|%1|%1|%1|%1|%1").arg(v);
}

// A depth frame of a world symbol with the levels a side.
QString manyLevels(int levels) {
    QStringList list;
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < levels; ++i) {
            list << QString::number(block % 2 == 0 ? 100000 + (block == 0 ? -i : i + 1) : i + 1);
        }
    }
    return WORLD + QLatin1Char('[') + list.join(u'|');
}

// The first bid volume the table shows.
QString firstBidVolume(const ChartWindow &window) {
    const DepthTable &table = *window.body()->depthTable();
    const auto *grid = qobject_cast<QGridLayout *>(table.layout());
    QLayoutItem *item = grid->itemAtPosition(1, 0);
    return item != nullptr ? qobject_cast<QLabel *>(item->widget())->text() : QString();
}

// New depth changes the texts of the cells the table has, and a burst of frames is shown once, at
// the next depth sync, with the last frame's values.
TEST_F(ChartWindowTest, DepthCellsTakeTheNewTextsOncePerSync) {
    ChartWindow &window = open(WORLD);
    const DepthTable &table = *window.body()->depthTable();
    onTextFrame(fiveLevels(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.isVisible() && firstBidVolume(window) == u"10"; }));
    QList<QPointer<QLabel>> cells;
    for (QLabel *label : table.findChildren<QLabel *>()) {
        cells << label;
    }
    for (int volume = 2; volume <= 500; ++volume) {
        onTextFrame(fiveLevels(volume));
    }
    EXPECT_EQ(firstBidVolume(window), u"10") << "the burst waits for the next sync";
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstBidVolume(window) == u"5,000"; }));
    EXPECT_EQ(table.rowCount(), 5);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const QPointer<QLabel> &cell) { return !cell.isNull(); }))
        << "the cells are kept";
    EXPECT_EQ(table.findChildren<QLabel *>().size(), cells.size());
}

// One frame of 100,000 levels a side and a flood of ordinary frames from a loopback server: the
// main thread keeps answering, and the table ends with ten rows of the last frame.
TEST_F(ChartWindowTest, AFloodOfDepthKeepsTheMainThreadAnswering) {
    constexpr int FLOOD = 2000;
    constexpr qint64 ANSWER_MS = 100;
    ChartWindow &window = open(WORLD);
    QStringList frames{manyLevels(100000)};
    for (int i = 0; i < FLOOD; ++i) {
        frames << fiveLevels(1 + i % 7);
    }
    frames << manyLevels(12);
    DepthFlood flood(frames);
    ASSERT_TRUE(flood.start());

    qsizetype received = 0;
    QWebSocket client;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&received](const QString &frame) {
        onTextFrame(frame);
        ++received;
    });
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] { longest = std::max(longest, sinceBeat.restart()); });
    sinceBeat.start();
    beat.start(10);
    client.open(flood.url());
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == frames.size(); }, 60000)) << received;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.body()->depthTable()->rowCount() == 10; }));
    EXPECT_LT(longest, ANSWER_MS) << "the main thread was held this long (ms)";
    EXPECT_EQ(firstBidVolume(window), u"10");
}

} // namespace

namespace {

QString cellText(const DepthTable &table, int row, int column) {
    const auto *grid = qobject_cast<QGridLayout *>(table.layout());
    QLayoutItem *item = grid->itemAtPosition(row, column);
    const auto *label = item != nullptr ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label != nullptr ? label->text() : QString();
}

// The context menu entry that shows the table again, if the menu has one.
QAction *showDepthAction(ChartWindow &window) {
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            if (action->data() == QStringLiteral("depth")) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

// The headers follow the interface language (the Vietnamese ones as they were), and a stock's
// totals row is labelled in it.
TEST_F(ChartWindowTest, DepthHeadersAndTheTotalsRowFollowTheLanguage) {
    struct Case {
        const char *language;
        QString bid;
        QString total;
    };

    const Case cases[] = {{"en", QStringLiteral(" Bid "), QStringLiteral("Total")},
                          {"vi", QStringLiteral(" Mua "), QStringLiteral("Tổng")}};
    ChartWindow &window = open(WORLD);
    const DepthTable &table = *window.body()->depthTable();
    window.symbol()->mMarketDepth = {
        {QStringLiteral("10"), QStringLiteral("1.10"), QStringLiteral("1.11"), QStringLiteral("20")},
        {QStringLiteral("100"), QString(), QString(), QStringLiteral("200")}};
    for (const Case &c : cases) {
        allTranslations().setNewLanguage(QString::fromLatin1(c.language));
        window.refresh();
        EXPECT_EQ(cellText(table, 0, 1), c.bid) << c.language;
        EXPECT_EQ(cellText(table, 2, 1), c.total) << c.language;
        EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("100")) << c.language;
        EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("1.10")) << "a level keeps its price";
    }
    allTranslations().setNewLanguage(QStringLiteral("en"));
}

// The close button hides the table of its window only, the setting remembers it, and the context
// menu shows it again; at its default place the table stands on the divider, clear of the first
// panel's caption below it.
TEST_F(ChartWindowTest, TheDepthTableClosesPerWindowAndTheMenuShowsItAgain) {
    ChartWindow &window = open(WORLD);
    ChartWindow &other = open(WORLD2);
    for (ChartWindow *each : {&window, &other}) {
        each->symbol()->mMarketDepth = {
            {QStringLiteral("10"), QStringLiteral("1.10"), QStringLiteral("1.11"), QStringLiteral("20")}};
        each->refresh();
    }
    DepthTable &table = *window.body()->depthTable();
    ASSERT_TRUE(table.isVisible());
    const ChartWindowSetting &setting = window.setting;
    EXPECT_LE(table.geometry().bottom(), static_cast<int>(setting.hBarsRatio * window.body()->height()) + 1)
        << "the default place";

    auto *close = table.findChild<QToolButton *>();
    ASSERT_NE(close, nullptr);
    window.showPopupMenu(QPoint());
    EXPECT_EQ(showDepthAction(window), nullptr) << "nothing to show while it shows";
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(table.isVisible());
    EXPECT_FALSE(window.setting.depthShown);
    EXPECT_TRUE(other.body()->depthTable()->isVisible()) << "the other window keeps its table";
    window.refresh();
    EXPECT_FALSE(table.isVisible()) << "new depth does not bring it back";

    window.showPopupMenu(QPoint());
    QAction *show = showDepthAction(window);
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_TRUE(window.setting.depthShown);
    EXPECT_TRUE(table.isVisible());
}
