// Drawings anchored in (bar time, price): where a point lands on other timeframes and scales,
// what each tool's shape offers to the pointer, the magnet, the editing history, and the file
// each symbol keeps them in.

#include "../logcapture.h"
#include "chart/drawingeditor.h"
#include "chart/drawinggeometry.h"
#include "chart/drawingstore.h"
#include "chartscenes.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/symbolfile.h"
#include "core/symbolservices.h"
#include "paintingsetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using scenes::chart;

// Both the bars a test builds itself and each chart from chartOf start from this function, so an
// anchor time taken from one falls among the other's bars.
std::vector<Bar> minutes() {
    return scenes::pricePath(scenes::sessionMinutes(240 * 12), 52.0, 0.25, 3);
}

class DrawingsTest : public ::testing::Test {
protected:
    // Drawings files go to the application document directory, so pointing it at the temporary
    // directory keeps every file a test writes inside mDir.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(preparePainting({QStringLiteral("VNM")}));
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
    }

    void TearDown() override {
        symbolServices() = SymbolServices{};
        appData.mSymsName.clear();
        appData.mAppDocDir.clear();
    }

    // A chart of the minutes folded into tf, resolved at 800 x 400, scrolled to show its oldest bars.
    static std::unique_ptr<OffscreenChart> chartOf(const QString &tf, int tfMinutes,
                                                   PriceMode mode = PriceMode::Linear) {
        // One-minute charts take the minutes as they are; any other timeframe folds them into bars
        // of tfMinutes.
        auto offscreen = chart(tf, 2, tfMinutes == 1 ? minutes() : scenes::fold(minutes(), tfMinutes));
        offscreen->session().setPriceMode(mode);
        offscreen->resolve(QSize(800, 400));
        return offscreen;
    }

    static DrawingMap mapOf(OffscreenChart &offscreen, int tfMinutes) {
        // The frame is resolved at the same 800 x 400 that chartOf used, so the map's pixels agree
        // with the chart's.
        return {priceFrameOf(offscreen.resolve(QSize(800, 400))), offscreen.chartSymbol().getDrawBars(), tfMinutes};
    }

    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir mDir;
};

// A point placed on a five-minute bar lies on the bar that contains its time on every other
// timeframe, at the same price, on every scale.
TEST_F(DrawingsTest, APointKeepsItsTimeAndPriceOnEveryTimeframeAndScale) {
    const std::vector<Bar> m5 = scenes::fold(minutes(), 5);
    const AnchorPoint point{m5[100].mDateTime + 300, 52.5}; // inside the bar: 3 minutes after its start

    struct Case {
        const char *tf;
        int minutes;
        PriceMode mode;
    };

    // Timeframes are mixed with linear, log and percent scales; m15 and H1 appear twice, each with
    // two different scales.
    for (const Case c : {Case{"m5", 5, PriceMode::Linear}, Case{"m15", 15, PriceMode::Linear},
                         Case{"H1", 60, PriceMode::Log}, Case{"D1", 1440, PriceMode::Percent},
                         Case{"m15", 15, PriceMode::Percent}, Case{"H1", 60, PriceMode::Linear}}) {
        SCOPED_TRACE(c.tf);
        const auto offscreen = chartOf(QString::fromLatin1(c.tf), c.minutes, c.mode);
        const std::vector<Bar> &bars = offscreen->chartSymbol().getDrawBars();
        // The slot must lie inside the bars with a following bar, and its bar must contain the
        // time: its start is at or before the point and the next bar's start is after it.
        const int64_t slot = slotOfTime(bars, point.time, c.minutes);
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot + 1, static_cast<int64_t>(bars.size()));
        EXPECT_LE(bars[static_cast<size_t>(slot)].mDateTime, point.time);
        EXPECT_GT(bars[static_cast<size_t>(slot + 1)].mDateTime, point.time);
        const DrawingMap map = mapOf(*offscreen, c.minutes);
        const QPointF at = map.pointOf(point);
        const PriceFrame &frame = map.frame();
        // The expected x is the centre of the slot's wick: with slot - first = 10, 8 pixels per
        // bar, leadX 0 and wickOffset 4, x is 84.
        EXPECT_DOUBLE_EQ(at.x(),
                         frame.leadX + static_cast<double>(slot - frame.first) * frame.pixPerBar + frame.wickOffset);
        // Converting back from y must return the price within 1e-9 on every scale, log and percent
        // included.
        EXPECT_NEAR(frame.price(at.y()), point.price, 1e-9);
        // Back from the screen, the point falls on its bar's time.
        EXPECT_EQ(map.anchorAt(at, false).time, bars[static_cast<size_t>(slot)].mDateTime);
    }
}

TEST_F(DrawingsTest, TimesBeyondTheBarsContinueAtTheTimeframesPace) {
    // Ten daily bars, so slots 0 to 9 are bars and slot 10 is the first past the end.
    const std::vector<Bar> d1 = scenes::pricePath(scenes::dailyOpens(10), 100.0, 1.0, 1);
    // The last bar is on Friday 2021-08-13: a slot is a calendar day past it.
    EXPECT_EQ(timeOfSlot(d1, 10, 1440), 20210814090000);
    EXPECT_EQ(slotOfTime(d1, 20210814090000, 1440), 10);
    // Three calendar days after slot 10 is slot 13, weekend days included, so slots beyond the
    // bars count calendar days, not trading days.
    EXPECT_EQ(slotOfTime(d1, 20210817090000, 1440), 13);
    // Before the first bar, slots step back at the same one-day pace; any time from 09:00 of that
    // day until the next slot's start maps back to -1.
    EXPECT_EQ(timeOfSlot(d1, -1, 1440), 20210801090000);
    EXPECT_EQ(slotOfTime(d1, 20210801090000, 1440), -1);
    EXPECT_EQ(slotOfTime(d1, 20210801100000, 1440), -1); // inside the slot before the first bar
}

TEST_F(DrawingsTest, ALinesPriceAtABarTime) {
    const std::vector<Bar> d1 = scenes::pricePath(scenes::dailyOpens(20), 100.0, 1.0, 1);
    Drawing line = newDrawing(DrawingTool::Trend);
    // Prices are interpolated over bar slots: 20 across the four slots from bar 2 to bar 6 is 5
    // per slot, so bar 4 is 110.
    line.points = {{d1[2].mDateTime, 100.0}, {d1[6].mDateTime, 120.0}};
    EXPECT_DOUBLE_EQ(*linePriceAt(line, d1, d1[4].mDateTime, 1440), 110.0);
    // Bar 8 lies past the second point and the line does not extend, so there is no price.
    EXPECT_FALSE(linePriceAt(line, d1, d1[8].mDateTime, 1440));
    line.extendRight = true;
    // Extending right continues the slope: 100 + 6 slots x 5 = 130.
    EXPECT_DOUBLE_EQ(*linePriceAt(line, d1, d1[8].mDateTime, 1440), 130.0);
    // Extending right does not extend left, so bar 0, before the first point, still has no price.
    EXPECT_FALSE(linePriceAt(line, d1, d1[0].mDateTime, 1440));
    line.tool = DrawingTool::Ray;
    // A ray runs past its second point: 100 + 8 x 5 = 140 at bar 10.
    EXPECT_DOUBLE_EQ(*linePriceAt(line, d1, d1[10].mDateTime, 1440), 140.0);
    Drawing level = newDrawing(DrawingTool::Horizontal);
    level.points = {{d1[2].mDateTime, 101.5}};
    // A horizontal line has the same price at every bar, even far from its one point.
    EXPECT_DOUBLE_EQ(*linePriceAt(level, d1, d1[19].mDateTime, 1440), 101.5);
    // A rectangle gives no line price, here with no points at all.
    EXPECT_FALSE(linePriceAt(newDrawing(DrawingTool::Rectangle), d1, d1[3].mDateTime, 1440));
}

// Each tool: its handles lie at its points, a point on its line hits it, a point well away does not.
TEST_F(DrawingsTest, EachToolIsHitOnItsLinesAndHandles) {
    const auto offscreen = chartOf(QStringLiteral("m1"), 1);
    const DrawingMap map = mapOf(*offscreen, 1);
    const PriceFrame &frame = map.frame();
    const std::vector<Bar> &bars = offscreen->chartSymbol().getDrawBars();
    const auto timeAt = [&](int i) { return bars[static_cast<size_t>(frame.first + i)].mDateTime; };
    // mid and step place the points within the visible price range, one tenth of it apart, so
    // every shape lies on screen.
    const double mid = (frame.lo + frame.hi) / 2.0;
    const double step = (frame.hi - frame.lo) / 10.0;
    for (const DrawingTool tool : ALL_TOOLS) {
        SCOPED_TRACE(toolName(tool).toStdString());
        Drawing drawing = newDrawing(tool);
        drawing.id = 7;
        drawing.text = QStringLiteral("note");
        const std::vector<AnchorPoint> points{
            {timeAt(20), mid - step}, {timeAt(60), mid + step}, {timeAt(40), mid + 3 * step}};
        // Each tool takes only as many of the three points as pointCount gives for it.
        drawing.points.assign(points.begin(), points.begin() + pointCount(tool));
        const DrawingShape shape = shapeOf(drawing, map);
        ASSERT_EQ(shape.handles.size(), drawing.points.size());
        const std::vector<Drawing> list{drawing};
        for (size_t i = 0; i < shape.handles.size(); ++i) {
            // A probe one pixel off a handle must still hit it and report that handle's index;
            // these probes pass the drawing's id 7 as the last argument, while the body and corner
            // probes pass 0.
            const std::optional<DrawingHit> hit = hitTest(list, map, shape.handles[i] + QPointF(1.0, 1.0), 7);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->point, static_cast<int>(i));
        }
        // A point on the shape, not at a handle: on its first line, or inside a note's box.
        const QPointF on = shape.lines.empty() ? shape.labels.front().box.center() : shape.lines.front().pointAt(0.3);
        const std::optional<DrawingHit> body = hitTest(list, map, on + QPointF(0.0, 2.0), 0);
        ASSERT_TRUE(body);
        EXPECT_EQ(body->id, 7U);
        EXPECT_EQ(body->point, -1);
        // Three pixels in from the top right corner lies clear of all the points placed around the
        // middle of the view.
        EXPECT_FALSE(hitTest(list, map, QPointF(frame.width - 3.0, 3.0), 0)) << "the far corner is off every tool";
    }
}

TEST_F(DrawingsTest, TheMagnetTakesTheNearestOpenHighLowOrClose) {
    const auto offscreen = chartOf(QStringLiteral("m1"), 1);
    const DrawingMap map = mapOf(*offscreen, 1);
    const PriceFrame &frame = map.frame();
    const Bar &bar = offscreen->chartSymbol().getDrawBars()[static_cast<size_t>(frame.first + 30)];
    // x is the wick of the 30th bar in view, so the bar being snapped to is known.
    const double x = frame.wick(30);
    for (const double price : {bar.mOpen, bar.mHigh, bar.mLow, bar.mClose}) {
        // Half a pixel off each price, the magnet returns the bar's time and that exact price.
        const AnchorPoint snapped = map.anchorAt(QPointF(x, frame.y(price) + 0.5), true);
        EXPECT_EQ(snapped.time, bar.mDateTime);
        EXPECT_DOUBLE_EQ(snapped.price, price);
    }
    // Forty pixels above the high, the magnet still snaps to the high, while without it the price
    // is read straight from y.
    const double y = frame.y(bar.mHigh) - 40.0;
    EXPECT_DOUBLE_EQ(map.anchorAt(QPointF(x, y), true).price, bar.mHigh);
    EXPECT_NEAR(map.anchorAt(QPointF(x, y), false).price, frame.price(y), 1e-9);
}

// The history undoes and redoes creating, moving, editing and deleting, each as one step, well
// past fifty steps; a new change after an undo drops the steps undone.
TEST_F(DrawingsTest, UndoAndRedoEveryChange) {
    const auto offscreen = chartOf(QStringLiteral("m1"), 1);
    const ChartFrame &frame = offscreen->resolve(QSize(800, 400));
    DrawingEditor editor(offscreen->chartSymbol());
    editor.setMagnet(false);
    // The horizontal line is placed at mid-height of the price area, where the first drag starts.
    const double y = frame.layout.priceHeight / 2.0;
    editor.setTool(DrawingTool::Horizontal);
    ASSERT_TRUE(editor.press(frame, QPointF(200, y), Qt::NoModifier));
    ASSERT_EQ(editor.drawings().size(), 1U);
    const Drawing placed = editor.drawings().front();
    // Sixty moves of the line, each by dragging it.
    for (int i = 0; i < 60; ++i) {
        // Even moves press on the line at mid-height and drag it 20 pixels down; odd moves press
        // 20 below, where it now lies, and drag it back up, so each press lands on the line.
        const double from = frame.layout.priceHeight / 2.0 + (i % 2 == 0 ? 0.0 : 20.0);
        ASSERT_TRUE(editor.press(frame, QPointF(300, from), Qt::NoModifier)) << i;
        editor.move(frame, QPointF(300, from + (i % 2 == 0 ? 20.0 : -20.0)), Qt::NoModifier);
        editor.release(frame, QPointF(300, from + (i % 2 == 0 ? 20.0 : -20.0)), Qt::NoModifier);
    }
    Drawing edited = editor.drawings().front();
    edited.width = 3;
    editor.edit(edited);
    editor.remove(edited.id);
    EXPECT_TRUE(editor.drawings().empty());
    ASSERT_TRUE(editor.undo()); // the deletion
    EXPECT_EQ(editor.drawings().front(), edited);
    ASSERT_TRUE(editor.undo()); // the edit
    EXPECT_EQ(editor.drawings().front().width, 1);
    // One undo per drag shows each press, move and release is a single step, and that the history
    // keeps more than sixty.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(editor.undo()) << i;
    }
    EXPECT_EQ(editor.drawings().front(), placed);
    ASSERT_TRUE(editor.undo()); // the creation
    EXPECT_TRUE(editor.drawings().empty());
    EXPECT_FALSE(editor.undo());
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(editor.drawings().front(), placed);
    // Removing after a redo is a new change, so no undone step is left to redo.
    editor.remove(placed.id);
    EXPECT_FALSE(editor.redo()) << "a new change drops what was undone";
}

TEST_F(DrawingsTest, ALockedDrawingDoesNotMove) {
    const auto offscreen = chartOf(QStringLiteral("m1"), 1);
    const ChartFrame &frame = offscreen->resolve(QSize(800, 400));
    DrawingEditor editor(offscreen->chartSymbol());
    editor.setMagnet(false);
    const double y = frame.layout.priceHeight / 2.0;
    editor.setTool(DrawingTool::Horizontal);
    editor.press(frame, QPointF(200, y), Qt::NoModifier);
    Drawing locked = editor.drawings().front();
    locked.locked = true;
    editor.edit(locked);
    // Selection still works on a locked drawing; the drag that follows must change nothing,
    // neither points nor the locked flag.
    ASSERT_TRUE(editor.press(frame, QPointF(300, y), Qt::NoModifier)) << "a click still selects it";
    editor.move(frame, QPointF(300, y + 30.0), Qt::NoModifier);
    editor.release(frame, QPointF(300, y + 30.0), Qt::NoModifier);
    EXPECT_EQ(editor.drawings().front(), locked);
}

// --- the file ---

TEST_F(DrawingsTest, DrawingsComeBackFromTheirFile) {
    Drawing fib = newDrawing(DrawingTool::Fibonacci);
    fib.points = {{20210802090000, 50.0}, {20210803100000, 55.25}};
    fib.fibLevels = ALL_FIB_LEVELS;
    Drawing note = newDrawing(DrawingTool::Note);
    note.points = {{20210802093000, 51.0}};
    // The note's newline and double quotes make the round trip cover text that needs escaping.
    note.text = QStringLiteral("breakout\n\"retest\"");
    {
        SymbolDrawings drawings(QStringLiteral("VNM"));
        fib.id = drawings.nextId();
        drawings.put(fib.id, fib);
        note.id = drawings.nextId();
        drawings.put(note.id, note);
    }
    // The file is checked only after the block ends and the SymbolDrawings object is gone.
    ASSERT_TRUE(QFile::exists(mDir.filePath(QStringLiteral("VNM.drw"))));
    // A fresh object reads the file back in the order the drawings were put.
    const SymbolDrawings again(QStringLiteral("VNM"));
    ASSERT_EQ(again.drawings().size(), 2U);
    EXPECT_EQ(again.drawings()[0], fib);
    EXPECT_EQ(again.drawings()[1], note);
    EXPECT_EQ(readDrawings(QStringLiteral("VNM")), again.drawings());
}

TEST_F(DrawingsTest, ADamagedOrForeignFileIsSetAside) {
    // Four files: truncated JSON, a top-level array, a version other than 1, and binary bytes.
    for (const QByteArray text : {QByteArray("{\"version\":1,\"drawings\":[{\"id\":1,"), QByteArray("[1,2,3]"),
                                  QByteArray("{\"version\":2,\"drawings\":[]}"), QByteArray("\x89PNG\r\n")}) {
        SCOPED_TRACE(text.toStdString());
        QFile file(mDir.filePath(QStringLiteral("VNM.drw")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        LogCapture log;
        const SymbolDrawings drawings(QStringLiteral("VNM"));
        EXPECT_TRUE(drawings.drawings().empty());
        EXPECT_TRUE(log.contains("kept aside"));
        // The file is moved aside, not deleted: VNM.drw is gone and VNM.drw.bad holds the exact
        // bytes. As each pass checks its own text, a later file set aside replaces an earlier
        // .bad.
        EXPECT_FALSE(QFile::exists(mDir.filePath(QStringLiteral("VNM.drw"))));
        QFile aside(mDir.filePath(QStringLiteral("VNM.drw.bad")));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), text);
    }
}

TEST_F(DrawingsTest, OneBadDrawingCostsOnlyItself) {
    Drawing good = newDrawing(DrawingTool::Trend);
    good.id = 1;
    good.points = {{20210802090000, 50.0}, {20210803100000, 55.0}};
    nlohmann::ordered_json file = nlohmann::ordered_json::parse(drawingsText(std::vector<Drawing>{good}).toStdString());
    const nlohmann::ordered_json base = file["drawings"][0];
    // Each broken entry is the good one with id 9 and one key replaced, so only that key is at
    // fault; the id cases replace the 9 with 0 or with 1, the good drawing's own id.
    const auto broken = [&base](const char *key, nlohmann::ordered_json value) {
        nlohmann::ordered_json entry = base;
        entry["id"] = 9;
        entry[key] = std::move(value);
        return entry;
    };
    // The last entry is a bare number in place of an object.
    for (nlohmann::ordered_json bad :
         {broken("tool", "spiral"), broken("points", nlohmann::ordered_json::array()), broken("width", 9),
          broken("colour", "red"), broken("style", 1),
          broken("points", {{{"time", 20210802090000}, {"price", "x"}}, {{"time", 1}, {"price", 2.0}}}),
          broken("fibLevels", -1), broken("text", 5), broken("id", 0), broken("id", 1), nlohmann::ordered_json(7)}) {
        SCOPED_TRACE(bad.dump());
        nlohmann::ordered_json withBad = file;
        withBad["drawings"].push_back(bad);
        LogCapture log;
        // A bad entry costs only itself: the read still succeeds with the good drawing alone, and
        // a message mentioning a drawing is logged.
        const std::optional<std::vector<Drawing>> read = drawingsOfText(QByteArray::fromStdString(withBad.dump()));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 1U);
        EXPECT_EQ(read->front(), good);
        EXPECT_TRUE(log.contains("drawing"));
    }
}

// A symbol's drawings file is named through the symbol-name check: no name reaches another
// symbol's file or one of the app's own, and no symbol's history can be named like a drawings file.
TEST_F(DrawingsTest, HostileSymbolNamesReachNoOtherFile) {
    // Names cover a parent path, names shaped like drawings files, an app file name, a device
    // name, the empty name, a slash and a name shaped like a history file.
    for (const char *name : {"../VNM", "VNM.drw", "VNM.drw.bad", "symlist", "CON", "", "a/b", "VNM.m15"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(symbolFilePath(QString::fromLatin1(name), DRAWINGS_SUFFIX));
        SymbolDrawings drawings{QString::fromLatin1(name)};
        Drawing line = newDrawing(DrawingTool::Horizontal);
        line.id = drawings.nextId();
        line.points = {{20210802090000, 1.0}};
        // put is still called for each refused name; the empty directory check below shows that
        // nothing was written anywhere.
        drawings.put(line.id, line);
    }
    EXPECT_TRUE(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The check also runs the other way: a drawings file name is refused as a symbol file name.
    EXPECT_FALSE(isSymbolFileName(QStringLiteral("VNM.drw")));
}

} // namespace
