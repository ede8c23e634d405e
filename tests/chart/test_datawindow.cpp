// The data window: its rows at a crosshair position are the bar's and the indicator series' at
// that slot, and a real window's hover moves them.

#include "analysis/indicatorfactory.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "chart/chartsession.h"
#include "chart/datawindow.h"
#include "chart/offscreenchart.h"
#include "chartscenes.h"
#include "chartwindowfixture.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <QTableWidget>

#include <cmath>
#include <map>

namespace {

using scenes::indicator;

// Every resolve in the first test uses this one size, so the frame read back after moving the tap
// point matches the frame handed to dataRows.
constexpr QSize BODY(800, 600);

// Keys the rows by name so each expected row is fetched with at(), which throws and fails the test
// when a row is missing; a repeated name keeps only its last value.
std::map<QString, QString> asMap(const std::vector<DataRow> &rows) {
    std::map<QString, QString> map;
    for (const DataRow &row : rows) {
        map[row.name] = row.value;
    }
    return map;
}

class DataRowsTest : public ::testing::Test {
protected:
    // TearDown resets the symbol services and clears the symbol names so the next test starts
    // empty.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("VNM")})); }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
    }

    LiveChannel mLive;
};

TEST_F(DataRowsTest, TheRowsAtACrosshairAreTheBarAndTheSeriesAtThatSlot) {
    // The minute path is folded five to one so the bars match the m5 timeframe the chart opens on.
    const auto offscreen = scenes::chart(
        QStringLiteral("m5"), 1, scenes::fold(scenes::pricePath(scenes::sessionMinutes(2000), 52.0, 0.25, 3), 5));
    Symbol &symbol = offscreen->chartSymbol();
    scenes::enableOnly(symbol, {"Moving Average", "Relative Strength Index", "MACD"});
    const auto &rsi = dynamic_cast<const RSIIndicator &>(indicator(symbol, "Relative Strength Index"));
    const auto &macd = dynamic_cast<const MACDIndicator &>(indicator(symbol, "MACD"));
    offscreen->resolve(BODY);
    for (const double x : {120.0, 400.0, 640.0}) {
        SCOPED_TRACE(x);
        // Three x positions, near the left, middle and right of the body, show that the rows
        // follow the crosshair rather than one fixed bar.
        offscreen->setTapPoint(QPointF(x, 200.0));
        const ChartFrame &frame = offscreen->resolve(BODY);
        // Expected slot is the first bar in view plus x over the bar width, rounded: with 8 pixels
        // per bar and a viewport starting at 300, x = 400 gives 300 + 50 = 350. The bars, RSI
        // values and MACD series are all indexed by this one slot.
        const auto slot = static_cast<size_t>(frame.viewport.first + std::lround(x / frame.barSize.mPixPerBar));
        const Bar &bar = symbol.getDrawBars()[slot];
        const std::map<QString, QString> rows = asMap(dataRows(offscreen->view(), frame));
        EXPECT_EQ(rows.at(QStringLiteral("Close")), formatLabel(bar.mClose));
        EXPECT_EQ(rows.at(QStringLiteral("High")), formatLabel(bar.mHigh));
        EXPECT_EQ(rows.at(rsi.getFullName()), formatLabel(rsi.mValues[slot]));
        EXPECT_EQ(rows.at(macd.getFullName() + QStringLiteral(" MACD")), formatLabel(macd.mMACD[slot]));
        EXPECT_EQ(rows.at(macd.getFullName() + QStringLiteral(" signal")), formatLabel(macd.mSignal[slot]));
        // A rise gets a leading plus, while a fall relies on formatLabel's own minus; only the
        // prefix is compared, so anything the row shows after the amount is ignored.
        const double change = bar.mClose - symbol.getDrawBars()[slot - 1].mClose;
        const QString sign = change > 0.0 ? QStringLiteral("+") : QString();
        EXPECT_TRUE(rows.at(QStringLiteral("Change")).startsWith(sign + formatLabel(change)))
            << rows.at(QStringLiteral("Change")).toStdString();
    }
}

class DataWindowTest : public ChartWindowTest {
protected:
    // Names are set after the base setup and cleared before the base teardown, so they never
    // outlive the windows.
    void SetUp() override {
        ChartWindowTest::SetUp();
        installIndicatorFactory();
        appData.mSymsName = {WORLD, WORLD2};
    }

    void TearDown() override {
        appData.mSymsName.clear();
        ChartWindowTest::TearDown();
    }
};

// Scans the first column for the name and returns the second column's text, or an empty string
// when no row matches, so a wait predicate stays false instead of failing.
QString cell(const QTableWidget &table, const QString &name) {
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.item(row, 0)->text() == name) {
            return table.item(row, 1)->text();
        }
    }
    return {};
}

// Hovering the chart moves the rows to the bar under the pointer; leaving it shows the newest bar.
TEST_F(DataWindowTest, TheRowsFollowTheCrosshairOfTheFrontWindow) {
    ChartWindow &window = open(WORLD);
    DataWindow panel(&mHost);
    panel.show();
    const QTableWidget &table = *panel.table();
    const std::vector<Bar> &bars = window.symbol()->getDrawBars();
    // Before any hover the panel must show the newest bar; qWaitFor polls until the Close row
    // matches or its timeout ends.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cell(table, QStringLiteral("Close")) == formatLabel(bars.back().mClose); }));

    const QPoint over(200, 150);
    // The point is given in body coordinates and mapped into the host widget, whose window
    // receives the hover.
    hoverAt(mHost.windowHandle(), window.body()->mapTo(&mHost, over));
    // The bar must be in range and not the newest one, otherwise its close would already be on
    // show and the wait below would pass without any hover.
    const int64_t bar = window.session().barAt(over.x());
    ASSERT_GE(bar, 0);
    ASSERT_LT(bar, static_cast<int64_t>(bars.size()) - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return cell(table, QStringLiteral("Close")) == formatLabel(bars[static_cast<size_t>(bar)].mClose);
    })) << cell(table, QStringLiteral("Close")).toStdString();
}

} // namespace
