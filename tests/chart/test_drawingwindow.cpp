// Drawing on a real chart window offscreen with the mouse and keys, as a user does; and the
// picture of every tool on fixed bars.

#include "chart/chartsession.h"
#include "chart/drawingeditor.h"
#include "chart/drawinggeometry.h"
#include "chart/drawingproperties.h"
#include "chart/drawingstore.h"
#include "chart/drawingtoolbar.h"
#include "chartscenes.h"
#include "chartwindowfixture.h"
#include "goldenimage.h"
#include "livechannel.h"
#include "paintingsetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QToolButton>

namespace {

class DrawingWindowTest : public ChartWindowTest {
protected:
    // A chart resolves its prices, and so has a price area to draw on, once names are known.
    void SetUp() override {
        ChartWindowTest::SetUp();
        // std::exchange saves the names already set and leaves only WORLD; TearDown puts the saved
        // names back after the base teardown.
        mNames = std::exchange(appData.mSymsName, {WORLD});
    }

    void TearDown() override {
        ChartWindowTest::TearDown();
        appData.mSymsName = mNames;
    }

    // Turns fractions of the chart width and price area height into a point in body coordinates,
    // resolving the frame at the body's current size.
    static QPointF inPrice(ChartWindow &window, double fx, double fy) {
        const ChartFrame &frame = window.session().frame(QSizeF(window.body()->size()));
        return {frame.chartWidth * fx, frame.layout.priceHeight * fy};
    }

    QStringList mNames;
};

// Alt+T, a drag: a trend line; a click on it selects it; dragging its end handle moves that point;
// Delete removes it, Ctrl+Z brings it back, and every change is in the symbol's file.
TEST_F(DrawingWindowTest, DrawSelectMoveAndDeleteWithTheMouse) {
    ChartWindow &window = open(WORLD);
    ChartBody *body = window.body();
    DrawingEditor &editor = window.drawingEditor();
    editor.setMagnet(false);
    // Alt+T chooses the trend tool, and the toolbar must show it checked with the shortcut in its
    // tooltip.
    QTest::keyClick(body, Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(editor.tool(), DrawingTool::Trend);
    const QToolButton *trend = window.drawingToolbar()->findChild<QToolButton *>(QStringLiteral("tool_trend"));
    EXPECT_TRUE(trend->isChecked());
    EXPECT_EQ(trend->toolTip(), QStringLiteral("Trend line (Alt+T)"));
    const QPoint from = inPrice(window, 0.3, 0.3).toPoint();
    const QPoint to = inPrice(window, 0.6, 0.6).toPoint();
    QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(body, from + QPoint(20, 20));
    QTest::mouseMove(body, to);
    QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(editor.drawings().size(), 1U);
    const Drawing drawn = editor.drawings().front();
    EXPECT_EQ(drawn.tool, DrawingTool::Trend);
    // The tool is cleared once the drawing is made, so the next press selects rather than draws.
    EXPECT_FALSE(editor.tool()) << "the tool ends with its drawing";
    EXPECT_TRUE(QFile::exists(mDir.filePath(WORLD + QStringLiteral(".drw"))));

    const ChartFrame &frame = window.session().frame(QSizeF(body->size()));
    const DrawingMap map(priceFrameOf(frame), window.symbol()->getDrawBars(), 1);
    const DrawingShape shape = shapeOf(drawn, map);
    // The first handle lies within one bar's width of the press, as the time is held as a bar
    // time, and within a pixel in y because the magnet is off.
    EXPECT_NEAR(shape.handles[0].x(), from.x(), frame.barSize.mPixPerBar);
    EXPECT_NEAR(shape.handles[0].y(), from.y(), 1.0);

    QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, shape.lines[0].pointAt(0.5).toPoint());
    EXPECT_EQ(editor.selected(), drawn.id);
    const QPoint end = shape.handles[1].toPoint();
    // The new spot is to the right (0.7 against 0.6) and higher (0.2 from the top against 0.6), so
    // the moved point must gain both time and price.
    const QPoint moved = inPrice(window, 0.7, 0.2).toPoint();
    QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseMove(body, end + QPoint(10, -10));
    QTest::mouseMove(body, moved);
    QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, moved);
    const Drawing after = editor.drawings().front();
    EXPECT_EQ(after.points[0], drawn.points[0]) << "the other point stays";
    EXPECT_GT(after.points[1].time, drawn.points[1].time);
    EXPECT_GT(after.points[1].price, drawn.points[1].price);

    // Delete removes the selected line, Ctrl+Z restores it, Ctrl+Shift+Z redoes the deletion, and
    // a last Ctrl+Z brings it back once more before the file is compared.
    QTest::keyClick(body, Qt::Key_Delete);
    EXPECT_TRUE(editor.drawings().empty());
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(editor.drawings().size(), 1U);
    EXPECT_EQ(editor.drawings().front(), after);
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(editor.drawings().empty());
    QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readDrawings(WORLD), editor.drawings()) << "the file follows every step";
}

// A second window of the symbol shows the same drawings; hiding them is the window's own choice.
TEST_F(DrawingWindowTest, WindowsOfTheSymbolShareItsDrawings) {
    ChartWindow &first = open(WORLD);
    ChartWindow &second = open(WORLD, QStringLiteral("m15"));
    // Alt+H chooses the horizontal tool, which needs one click to place its single point.
    QTest::keyClick(first.body(), Qt::Key_H, Qt::AltModifier);
    QTest::mouseClick(first.body(), Qt::LeftButton, Qt::NoModifier, inPrice(first, 0.5, 0.5).toPoint());
    ASSERT_EQ(first.drawingEditor().drawings().size(), 1U);
    EXPECT_EQ(second.drawingEditor().drawings(), first.drawingEditor().drawings());
    // Hiding changes only the second window's view; the stored drawings stay shared and the first
    // window still shows the line.
    second.drawingEditor().setHidden(true);
    EXPECT_TRUE(second.drawingEditor().view().drawings.empty());
    EXPECT_EQ(first.drawingEditor().view().drawings.size(), 1U);
}

// Shift + drag measures without a tool and stores nothing; Escape ends a chosen tool.
TEST_F(DrawingWindowTest, ShiftDragMeasuresAndEscapeEndsTheTool) {
    ChartWindow &window = open(WORLD);
    ChartBody *body = window.body();
    DrawingEditor &editor = window.drawingEditor();
    const QPoint from = inPrice(window, 0.3, 0.6).toPoint();
    const QPoint to = inPrice(window, 0.5, 0.3).toPoint();
    // from is lower in the price area than to, so the measure's second price must exceed its
    // first.
    QTest::mousePress(body, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(body, to);
    QTest::mouseRelease(body, Qt::LeftButton, Qt::ShiftModifier, to);
    ASSERT_NE(editor.view().pending, nullptr);
    EXPECT_EQ(editor.view().pending->tool, DrawingTool::Measure);
    EXPECT_GT(editor.view().pending->points[1].price, editor.view().pending->points[0].price);
    const Drawing measured = *editor.view().pending;
    // A later move with no button held leaves the finished measure as it was, and nothing is
    // stored.
    QTest::mouseMove(body, inPrice(window, 0.8, 0.8).toPoint());
    EXPECT_EQ(*editor.view().pending, measured) << "the measure stays where the drag ended";
    EXPECT_TRUE(editor.drawings().empty());
    QTest::keyClick(body, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(editor.tool(), DrawingTool::Fibonacci);
    QTest::keyClick(body, Qt::Key_Escape);
    EXPECT_FALSE(editor.tool());
    EXPECT_EQ(editor.view().pending, nullptr);
}

// A double click on a drawing opens its properties; OK applies them as one step of the history.
TEST_F(DrawingWindowTest, ThePropertiesDialogEditsOneStep) {
    ChartWindow &window = open(WORLD);
    ChartBody *body = window.body();
    DrawingEditor &editor = window.drawingEditor();
    editor.setMagnet(false);
    QTest::keyClick(body, Qt::Key_F, Qt::AltModifier);
    // from is low and to is high; two clicks with a move between them place the retracement.
    const QPoint from = inPrice(window, 0.3, 0.8).toPoint();
    const QPoint to = inPrice(window, 0.6, 0.2).toPoint();
    QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(body, to);
    QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(editor.drawings().size(), 1U) << "two clicks place a retracement";
    const Drawing placed = editor.drawings().front();
    // A few pixels right of the first click and at the height of the second, so the double click
    // lands on the retracement.
    const QPoint onLevel(from.x() + 5, to.y());
    QTest::mouseDClick(body, Qt::LeftButton, Qt::NoModifier, onLevel);
    // QTest's double click leaves the button held for the tests after this one.
    QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, onLevel);
    auto *dialog = window.findChild<DrawingProperties *>();
    ASSERT_NE(dialog, nullptr);
    // The first spin box sets the width and the first combo box the line style.
    dialog->findChild<QSpinBox *>()->setValue(3);
    dialog->findChild<QComboBox *>()->setCurrentIndex(static_cast<int>(LineStyle::Dotted));
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        if (box->text() == QStringLiteral("161.8%") || box->text() == QStringLiteral("50.0%")) {
            box->setChecked(!box->isChecked());
        }
    }
    dialog->accept();
    const Drawing edited = editor.drawings().front();
    EXPECT_EQ(edited.width, 3);
    EXPECT_EQ(edited.style, LineStyle::Dotted);
    // Toggling the two boxes flips two bits of the default mask: the expected value clears bit 3
    // and sets bit 7.
    EXPECT_EQ(edited.fibLevels, (DEFAULT_FIB_LEVELS & ~(1U << 3)) | (1U << 7));
    // One undo brings back the drawing as placed, so accepting the dialog made a single step.
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.drawings().front(), placed);
}

// --- pictures ---

class DrawingPictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("VNM")})); }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
    }

    // The live channel is a fixture member, so it lasts as long as each test.
    LiveChannel mLive;
};

// One drawing of every tool over the bars in view, placed at fractions of the view's width (x)
// and of its price range from the bottom (y).
std::vector<Drawing> everyTool(const std::vector<Bar> &bars, const ChartFrame &frame) {
    const auto at = [&](double x, double y) {
        // x is a fraction of the bars in view counted from the first: with 300 in view, 0.5 picks
        // first + 150. Fractions stay below 1 so the index stays inside the view.
        const auto index = frame.viewport.first + static_cast<int64_t>(x * frame.viewport.count);
        return AnchorPoint{bars[static_cast<size_t>(index)].mDateTime,
                           frame.prices.lo + y * (frame.prices.hi - frame.prices.lo)};
    };
    // Each drawing starts from the tool's defaults and takes only the given points.
    const auto tool = [](DrawingTool kind, std::vector<AnchorPoint> points) {
        Drawing drawing = newDrawing(kind);
        drawing.points = std::move(points);
        return drawing;
    };
    std::vector<Drawing> drawings{
        tool(DrawingTool::Trend, {at(0.05, 0.2), at(0.3, 0.35)}),
        tool(DrawingTool::Ray, {at(0.05, 0.8), at(0.2, 0.7)}),
        tool(DrawingTool::Horizontal, {at(0.0, 0.15)}),
        tool(DrawingTool::Vertical, {at(0.42, 0.5)}),
        tool(DrawingTool::Rectangle, {at(0.45, 0.9), at(0.6, 0.75)}),
        tool(DrawingTool::Channel, {at(0.62, 0.3), at(0.8, 0.5), at(0.7, 0.6)}),
        tool(DrawingTool::Fibonacci, {at(0.82, 0.25), at(0.97, 0.85)}),
        tool(DrawingTool::Measure, {at(0.25, 0.5), at(0.38, 0.62)}),
        tool(DrawingTool::Note, {at(0.12, 0.9)}),
    };
    // Extension, dashed and dotted styles, a colour, a wider line and two-line text vary the
    // drawings so the picture covers them.
    drawings[0].extendRight = true;
    drawings[1].style = LineStyle::Dashed;
    drawings[3].style = LineStyle::Dotted;
    drawings[4].colour = 0xFFE91E63;
    drawings[5].width = 2;
    drawings[8].text = QStringLiteral("Support holds\nsince August");
    for (size_t i = 0; i < drawings.size(); ++i) {
        // Ids run from 1, so all nine are distinct and none is 0.
        drawings[i].id = i + 1;
    }
    return drawings;
}

TEST_F(DrawingPictureTest, EveryToolAtPixelRatiosOneAndTwo) {
    const std::vector<Bar> bars = scenes::pricePath(scenes::sessionMinutes(300), 52.0, 0.25, 1);
    const auto offscreen = scenes::chart(QStringLiteral("m1"), 2, bars);
    scenes::enableOnly(offscreen->chartSymbol(), {"Moving Average"});
    // The chart is resolved before the drawings are built, because their anchors come from the
    // frame's viewport and price range.
    const ChartFrame &frame = offscreen->resolve(QSize(900, 420));
    offscreen->setDrawings(everyTool(bars, frame));
    // Both renders share the drawings and size; the second, at pixel ratio 2, is checked against
    // its own golden image.
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(900, 420)), QStringLiteral("drawings_every_tool")));
    EXPECT_TRUE(matchesGolden(offscreen->render(QSize(900, 420), 2.0), QStringLiteral("drawings_every_tool_2x")));
}

} // namespace
