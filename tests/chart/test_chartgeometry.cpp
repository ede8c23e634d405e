// The rules that turn a window's state into the geometry of a paint.

#include "chart/chartgeometry.h"
#include "core/appdata.h"
#include "core/symbol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each case lays out a 600-pixel body with a 16.5 label strip. With one panel and ratio 0.05 the
// panel gets 600 / 6 = 100, the price area 600 - 100 - 16.5 = 483.5, and the ratio becomes 483.5 /
// 600.
TEST(ChartGeometry, LayoutOfTheBody) {
    constexpr double H = 600.0;
    constexpr double LH = 16.5;

    struct Case {
        int panels;
        double ratio;
        double priceHeight;
        double panelHeight;
        double ratioAfter;
        const char *why;
    };

    // In the last case 0.99 * 600 = 594 exceeds 600 - 16.5, so the price area stops at 583.5, the
    // panels get 0 and the stored ratio stays 0.99.
    const Case cases[] = {
        {0, 0.0, H - LH, 0.0, (H - LH) / H, "no panel: the price area takes all but the label strip"},
        {0, 0.7, H - LH, 0.0, (H - LH) / H, "no panel: a stored ratio does not count"},
        {1, 0.05, H - H / 6 - LH, H / 6, (H - H / 6 - LH) / H, "ratio 0.1 or less: a sixth of the body per panel"},
        {3, 0.0, H - 3 * H / 6 - LH, H / 6, (H - 3 * H / 6 - LH) / H, "three panels of a sixth each"},
        {4, 0.1, H / 3, (H - H / 3 - LH) / 4, 1.0 / 3.0, "four panels share two thirds"},
        {2, 0.6, 0.6 * H, (H - 0.6 * H - LH) / 2, 0.6, "a stored ratio above 0.1 is kept"},
        {2, 0.99, H - LH, 0.0, 0.99, "a divider below the panels leaves them no room, not a negative one"},
    };
    for (const Case &c : cases) {
        // layoutBody takes the ratio by reference and may write a new one back, so each case works
        // on a copy checked against ratioAfter.
        double ratio = c.ratio;
        const BodyLayout layout = layoutBody(H, c.panels, LH, ratio);
        EXPECT_DOUBLE_EQ(layout.priceHeight, c.priceHeight) << c.why;
        EXPECT_DOUBLE_EQ(layout.panelHeight, c.panelHeight) << c.why;
        EXPECT_DOUBLE_EQ(ratio, c.ratioAfter) << c.why;
    }
}

TEST(ChartGeometry, Viewport) {
    // An 800-pixel price area at 8 pixels per bar fits 100 bars; four slots stay empty.
    constexpr int FIT = 100 - 4;

    struct Case {
        int64_t drawBarIdx;
        bool live;
        int64_t bars;
        int64_t first;
        int count;
        const char *why;
    };

    // A live chart whose stored start leaves the newest bar out of view snaps to 500 - 96 = 404;
    // one already showing it, as at 450, keeps its start and shows only the 50 bars left.
    const Case cases[] = {
        {SHOW_LATEST, false, 50, 0, 50, "fewer bars than fit: all of them from the first"},
        {SHOW_LATEST, false, 500, 404, 96, "a new symbol: the newest bars, four empty slots at the right"},
        {300, true, 500, 404, 96, "a live chart that fell behind the newest bar catches up"},
        {300, false, 500, 300, 96, "a chart scrolled back stays"},
        {450, true, 500, 450, 50, "a live chart that shows the newest bar stays"},
        {450, false, 500, 450, 50, "the view ends at the newest bar"},
        {500, false, 500, 404, 96, "a first bar past the end shows the newest bars"},
        {-20, false, 500, 0, 96, "a stale start before the first bar draws from it, no more than fit"},
        {-20, false, 60, 0, 60, "and all bars when they fit"},
    };
    for (const Case &c : cases) {
        const Viewport viewport = resolveViewport(c.drawBarIdx, c.live, c.bars, FIT);
        EXPECT_EQ(viewport.first, c.first) << c.why;
        EXPECT_EQ(viewport.count, c.count) << c.why;
    }
}

TEST(ChartGeometry, PriceStep) {
    struct Case {
        double range;
        double step;
        bool grid;
        const char *why;
    };

    // priceStep takes from appData.mPriceSteps the largest step that fits into the range at least
    // three times: in 10, 5 fits only twice, so 2 is taken. A grid is drawn only when range / step
    // is above 2 and below 15, as the checks after the loop pin at 4 / 2, 30 / 2 and 28 / 2.
    const Case cases[] = {
        {10.0, 2.0, true, "5 is only twice in 10: the next smaller step, 5 lines"},
        {1500.0, 500.0, true, "exactly three times the largest step"},
        {3000.0, 500.0, true, "six lines"},
        {100000.0, 500.0, false, "200 lines would be too many: no grid"},
        {0.031, 0.01, true, "three hundredths and a bit"},
        {0.00015, 0.0001, false, "no step fits three times: the smallest, and no grid (1.5 lines)"},
        {12.0, 2.0, true, "2 < 6 < 15"},
        {0.95, 0.2, true, "4.75 lines"},
    };
    for (const Case &c : cases) {
        const double step = priceStep(c.range, appData.mPriceSteps);
        EXPECT_DOUBLE_EQ(step, c.step) << c.why;
        EXPECT_EQ(drawsPriceGrid(c.range, step), c.grid) << c.why;
    }
    EXPECT_FALSE(drawsPriceGrid(4.0, 2.0)) << "two lines: not more than 2";
    EXPECT_FALSE(drawsPriceGrid(30.0, 2.0)) << "fifteen lines: not fewer than 15";
    EXPECT_TRUE(drawsPriceGrid(28.0, 2.0)) << "fourteen lines";
}

TEST(ChartGeometry, PriceGridLevels) {
    struct Case {
        double lo;
        double hi;
        double step;
        std::vector<double> levels;
        const char *why;
    };

    // Levels start at hi rounded down to a multiple of step and go down while strictly above lo:
    // 10.03 to 12.37 at 0.5 gives 12.0 to 10.5, and in the second case 10.0 is left out though it
    // is on the grid.
    const Case cases[] = {
        {10.03, 12.37, 0.5, {12.0, 11.5, 11.0, 10.5}, "from hi rounded down, while above lo"},
        {10.0, 12.0, 0.5, {12.0, 11.5, 11.0, 10.5}, "hi on the grid is a level; lo is not"},
        {1.2343, 1.23456, 0.0001, {1.2345, 1.2344}, "ten-thousandths"},
        {985.0, 1312.5, 50.0, {1300.0, 1250.0, 1200.0, 1150.0, 1100.0, 1050.0, 1000.0}, "whole numbers"},
    };
    for (const Case &c : cases) {
        const std::vector<double> levels = priceGridLevels(c.lo, c.hi, c.step);
        ASSERT_EQ(levels.size(), c.levels.size()) << c.why;
        for (size_t i = 0; i < levels.size(); ++i) {
            // The levels are multiples of a fractional step, so they are compared within a
            // tolerance.
            EXPECT_NEAR(levels[i], c.levels[i], 1e-9) << c.why;
        }
    }
}

TEST(ChartGeometry, ShiftPatternPos) {
    // A mark of radius 5 overlaps a placed centre closer than sqrt(4 * 25 + 2), about 10.1.
    const std::vector<QPointF> one{{10.0, 50.0}};

    struct Case {
        std::vector<QPointF> placed;
        double x;
        int i;
        double lower;
        double upper;
        double expected;
        const char *why;
    };

    // Each mark starts at 50 with radius 5. An even bar steps down 3 at a time: 53, 56 and 59 are
    // closer than 10.1 to the centre at 50, 62 is clear. With a second mark at 62 the search goes
    // on to 74, the first point 12 from it.
    const Case cases[] = {
        {{}, 10.0, 0, 0.0, 200.0, 50.0, "nothing placed: where it starts"},
        {one, 30.0, 0, 0.0, 200.0, 50.0, "no overlap: where it starts"},
        {one, 10.0, 2, 0.0, 200.0, 62.0, "an even bar moves down 3 at a time until clear"},
        {one, 10.0, 3, 0.0, 200.0, 38.0, "an odd bar moves up"},
        {one, 10.0, 2, 0.0, 55.0, 55.0, "never below the upper bound"},
        {one, 10.0, 3, 45.0, 200.0, 45.0, "never above the lower bound"},
        {{{10.0, 50.0}, {10.0, 62.0}}, 10.0, 2, 0.0, 200.0, 74.0, "clear of every placed mark"},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(shiftPatternPos(c.placed, c.x, 50.0, 5.0, c.i, c.lower, c.upper), c.expected) << c.why;
    }
}

} // namespace
