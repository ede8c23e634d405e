// The desktop watchlist panel with real key presses, header clicks and a drop on its table: a
// removal and its undo, sorting by a number column, Enter opening the symbol in the active
// window, a drop reordering the list (the drop's place given as a row: offscreen, Qt delivers no
// drop without a drag manager's drag), and lists added, renamed and deleted.

#include "chart/watchlistpanel.h"
#include "chartwindowfixture.h"
#include "core/barfile.h"
#include "core/livesymbols.h"
#include "core/symbolservices.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class WatchlistPanelTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        symbolServices().writeSettings = [this] { ++mWrites; };
        appData.mWatchList.clear();
        appData.mWatchListName.clear();
        appData.mOtherWatchLists.clear();
    }

    void TearDown() override {
        appData.mWatchList.clear();
        appData.mOtherWatchLists.clear();
        appData.mWatchListName.clear();
        ChartWindowTest::TearDown();
    }

    // A history whose last close is the price, against a previous close of 1.
    void storeLast(const QString &name, double price) {
        QFile file(QDir(mDir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            serialize({Bar(20240607, 144500, 1, 1, 1, 1, 1), Bar(20240610, 90000, price, price, price, price, 5)}));
    }

    // The symbols as the table shows them, top to bottom.
    static QStringList rows(const WatchlistPanel &panel) {
        QStringList names;
        for (int row = 0; row < panel.table()->rowCount(); ++row) {
            names << panel.table()->item(row, 0)->text();
        }
        return names;
    }

    static void clickHeader(const WatchlistPanel &panel, WatchColumn column) {
        QHeaderView *header = panel.table()->horizontalHeader();
        const int x = header->sectionViewportPosition(static_cast<int>(column)) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    int mWrites = 0;
};

} // namespace

TEST_F(WatchlistPanelTest, DeleteRemovesTheSymbolAndUndoPutsItBack) {
    appData.mWatchList = {WORLD, WORLD2, QStringLiteral("FPT")};
    WatchlistPanel panel(&mHost);
    panel.show();
    panel.table()->setFocus();
    panel.table()->setCurrentCell(1, 0);
    QTest::keyClick(panel.table(), Qt::Key_Delete);
    EXPECT_EQ(appData.mWatchList, (QStringList{WORLD, QStringLiteral("FPT")}));
    EXPECT_EQ(rows(panel), (QStringList{WORLD, QStringLiteral("FPT")}));
    EXPECT_EQ(mWrites, 1);
    ASSERT_TRUE(panel.undoButton()->isVisible());
    QTest::mouseClick(panel.undoButton(), Qt::LeftButton);
    EXPECT_EQ(appData.mWatchList, (QStringList{WORLD, WORLD2, QStringLiteral("FPT")})) << "back in its place";
    EXPECT_EQ(panel.table()->item(panel.table()->currentRow(), 0)->text(), WORLD2);
    EXPECT_FALSE(panel.undoButton()->isVisible());
    EXPECT_EQ(mWrites, 2);
}

// A click on a number column sorts by the numbers (9.5 before 10.5 before 100), a second click
// turns the order round; the stored order stays the user's.
TEST_F(WatchlistPanelTest, AHeaderClickSortsByTheColumnsNumbers) {
    storeLast(QStringLiteral("ACB"), 100);
    storeLast(QStringLiteral("FPT"), 9.5);
    storeLast(QStringLiteral("VNM"), 10.5);
    appData.mWatchList = {QStringLiteral("VNM"), QStringLiteral("ACB"), QStringLiteral("FPT")};
    WatchlistPanel panel(&mHost);
    panel.resize(900, 400);
    panel.show();
    clickHeader(panel, WatchColumn::Last);
    const QStringList ascending{QStringLiteral("FPT"), QStringLiteral("VNM"), QStringLiteral("ACB")};
    EXPECT_EQ(rows(panel), ascending);
    clickHeader(panel, WatchColumn::Last);
    EXPECT_EQ(rows(panel), (QStringList{ascending.rbegin(), ascending.rend()}));
    clickHeader(panel, WatchColumn::Symbol);
    EXPECT_EQ(rows(panel), (QStringList{QStringLiteral("ACB"), QStringLiteral("FPT"), QStringLiteral("VNM")}));
    EXPECT_EQ(appData.mWatchList, (QStringList{QStringLiteral("VNM"), QStringLiteral("ACB"), QStringLiteral("FPT")}));
}

// Up and Down move through the rows; Enter shows the row's symbol in the active window.
TEST_F(WatchlistPanelTest, EnterOpensTheCurrentSymbolInTheActiveWindow) {
    ChartWindow &top = open(WORLD);
    appData.mWatchList = {WORLD, WORLD2};
    WatchlistPanel panel(&mHost);
    panel.show();
    panel.table()->setFocus();
    panel.table()->setCurrentCell(0, 0);
    QTest::keyClick(panel.table(), Qt::Key_Down);
    EXPECT_EQ(panel.table()->currentRow(), 1);
    QTest::keyClick(panel.table(), Qt::Key_Return);
    EXPECT_EQ(top.symBox()->text(), WORLD2);
}

// A row dropped on another moves before it, one dropped below the rows goes last; the list is
// stored in its new order.
TEST_F(WatchlistPanelTest, ADropMovesTheDraggedSymbolBeforeTheRowItLandsOn) {
    appData.mWatchList = {WORLD, WORLD2, QStringLiteral("FPT")};
    WatchlistPanel panel(&mHost);
    panel.resize(900, 400);
    panel.show();
    panel.table()->setCurrentCell(2, 0);
    panel.dropCurrentOn(0);
    EXPECT_EQ(appData.mWatchList, (QStringList{QStringLiteral("FPT"), WORLD, WORLD2}));
    EXPECT_EQ(rows(panel), appData.mWatchList);
    EXPECT_EQ(mWrites, 1);
    panel.table()->setCurrentCell(0, 0);
    panel.dropCurrentOn(-1);
    EXPECT_EQ(appData.mWatchList, (QStringList{WORLD, WORLD2, QStringLiteral("FPT")})) << "below the rows: last";
}

// A new list opens empty, takes the name typed for it, and a deleted first list hands its place
// (the stored "watchlist") to the next.
TEST_F(WatchlistPanelTest, ListsAreAddedRenamedAndDeleted) {
    appData.mWatchList = {WORLD};
    WatchlistPanel panel(&mHost);
    panel.show();
    QTest::mouseClick(panel.findChild<QToolButton *>(QStringLiteral("addList")), Qt::LeftButton);
    ASSERT_EQ(appData.mOtherWatchLists.size(), 1U);
    EXPECT_EQ(panel.lists()->count(), 2);
    EXPECT_EQ(panel.table()->rowCount(), 0);
    panel.lists()->lineEdit()->clear();
    QTest::keyClicks(panel.lists()->lineEdit(), QStringLiteral("Tech"));
    QTest::keyClick(panel.lists()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(appData.mOtherWatchLists[0].mName, QStringLiteral("Tech"));
    EXPECT_EQ(panel.lists()->itemText(1), QStringLiteral("Tech"));
    appData.mOtherWatchLists[0].mSymbols = {WORLD2};

    panel.lists()->setCurrentIndex(0);
    Q_EMIT panel.lists()->activated(0);
    EXPECT_EQ(rows(panel), QStringList{WORLD});
    QTest::mouseClick(panel.findChild<QToolButton *>(QStringLiteral("deleteList")), Qt::LeftButton);
    EXPECT_EQ(appData.mWatchList, QStringList{WORLD2});
    EXPECT_EQ(appData.mWatchListName, QStringLiteral("Tech"));
    EXPECT_TRUE(appData.mOtherWatchLists.empty());
    EXPECT_FALSE(panel.findChild<QToolButton *>(QStringLiteral("deleteList"))->isEnabled()) << "one list stays";
}

// The columns fit once per rebuild; a live price longer than the column widens it, so it is not cut.
TEST_F(WatchlistPanelTest, ALongerLivePriceWidensItsColumn) {
    storeLast(QStringLiteral("ACB"), 1);
    appData.mWatchList = {QStringLiteral("ACB")};
    WatchlistPanel panel(&mHost);
    panel.show();
    QTableWidget *table = panel.table();
    const int last = static_cast<int>(WatchColumn::Last);
    const QString stored = table->item(0, last)->text();
    const int before = table->columnWidth(last);
    Symbol kept(QStringLiteral("ACB"));
    const double price = 9876543.25;
    kept.mT1Bars = {Bar(20240610, 90100, price, price, price, price, 7)};
    installLiveSymbolFinder([&kept](const QString &name) { return name == kept.mName ? &kept : nullptr; });
    const bool moved = QTest::qWaitFor([&] { return table->item(0, last)->text() != stored; });
    installLiveSymbolFinder({});
    ASSERT_TRUE(moved);
    const int widened = table->columnWidth(last);
    EXPECT_GT(widened, before);
    table->resizeColumnToContents(last); // the table's own measure of the text
    EXPECT_LE(table->columnWidth(last), widened);
}
