#include "chart/depthtable.h"
#include "chartwindowfixture.h"
#include "depthflood.h"
#include "net/livestream.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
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
