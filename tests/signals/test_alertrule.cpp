// When a price alert fires, as tables: the move a bar makes since the last look, the conditions on
// that move, and the gap between two firings.

#include "signals/alertrule.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int64_t DAY = 20261216;

Bar bar(int64_t hhmm, double open, double high, double low, double close) {
    return Bar(DAY, hhmm * 100, open, high, low, close, 100);
}

struct MoveCase {
    const char *name;
    std::optional<Bar> seen;
    Bar now;
    double level;
    bool crosses, up, down, above, below;
};

class ConditionTable : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ConditionTable, MeetsExactlyTheConditionsOfTheMove) {
    const MoveCase &c = GetParam();
    const auto move = moveSince(c.seen, c.now);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(conditionMet(AlertCondition::Crosses, c.level, c.level, *move), c.crosses);
    EXPECT_EQ(conditionMet(AlertCondition::CrossesUp, c.level, c.level, *move), c.up);
    EXPECT_EQ(conditionMet(AlertCondition::CrossesDown, c.level, c.level, *move), c.down);
    EXPECT_EQ(conditionMet(AlertCondition::Above, c.level, c.level, *move), c.above);
    EXPECT_EQ(conditionMet(AlertCondition::Below, c.level, c.level, *move), c.below);
}

INSTANTIATE_TEST_SUITE_P(Moves, ConditionTable,
                         ::testing::Values(
                             // A new minute that opens above the level went through it, though no trade was at it.
                             MoveCase{"GapUpThrough", bar(1000, 99, 100, 99, 100), bar(1001, 105, 106, 104, 105), 102,
                                      true, true, false, true, false},
                             MoveCase{"GapDownThrough", bar(1000, 105, 105, 104, 104), bar(1001, 99, 100, 98, 99), 102,
                                      true, false, true, false, true},
                             // Reaching the level counts as crossing it; the close back below is not above it.
                             MoveCase{"TouchesFromBelow", bar(1000, 99, 100, 99, 100), bar(1001, 100, 102, 100, 101),
                                      102, true, true, false, false, true},
                             MoveCase{"TouchesFromAbove", bar(1000, 104, 104, 103, 104), bar(1001, 104, 104, 102, 103),
                                      102, true, false, true, true, false},
                             // Closing exactly at the level is neither above nor below it.
                             MoveCase{"ClosesAtTheLevel", bar(1000, 99, 100, 99, 100), bar(1001, 100, 102, 100, 102),
                                      102, true, true, false, false, false},
                             // Starting at the level is no cross, whichever way the price goes.
                             MoveCase{"StartsAtTheLevel", bar(1000, 101, 102, 101, 102), bar(1001, 102, 104, 102, 104),
                                      102, false, false, false, true, false},
                             // Within a minute, a high made before the last look is not a new move.
                             MoveCase{"OldHighOfTheSameMinute", bar(1000, 100, 103, 99, 100),
                                      bar(1000, 100, 103, 99, 100.5), 102, false, false, false, false, true},
                             MoveCase{"NewHighOfTheSameMinute", bar(1000, 100, 101, 99, 100),
                                      bar(1000, 100, 103, 99, 102.5), 102.5, true, true, false, false, false},
                             // Without a look before there is only the last price: nothing crossed yet.
                             MoveCase{"NoLookBefore", std::nullopt, bar(1001, 99, 106, 98, 105), 102, false, false,
                                      false, true, false}),
                         [](const auto &row) { return std::string(row.param.name); });

// A rising line that overtakes a flat price has crossed it downwards, though the price never moved.
TEST(AlertMove, ALineOvertakingAFlatPriceCrossesItDown) {
    const auto move = moveSince(bar(1003, 103.5, 103.5, 103.5, 103.5), bar(1004, 103.5, 103.5, 103.5, 103.5));
    ASSERT_TRUE(move.has_value());
    EXPECT_TRUE(conditionMet(AlertCondition::CrossesDown, 103, 104, *move));
    EXPECT_FALSE(conditionMet(AlertCondition::CrossesUp, 103, 104, *move));
    EXPECT_FALSE(conditionMet(AlertCondition::CrossesDown, 103, 103, *move));
}

TEST(AlertMove, ABarOlderThanTheLastLookMovesNothing) {
    EXPECT_FALSE(moveSince(bar(1001, 100, 100, 100, 100), bar(1000, 99, 110, 90, 100)).has_value());
}

struct GapCase {
    const char *name;
    AlertMode mode;
    int tf;
    int64_t lastFired;
    int64_t now;
    bool fires;
};

class FiringGapTable : public ::testing::TestWithParam<GapCase> {};

TEST_P(FiringGapTable, FiresAgainOnlyOneBarOfItsTimeframeLater) {
    const GapCase &c = GetParam();
    PriceAlert alert;
    alert.mMode = c.mode;
    alert.mTf = c.tf;
    EXPECT_EQ(mayFireAgain(alert, c.lastFired, c.now), c.fires);
    EXPECT_TRUE(mayFireAgain(alert, std::nullopt, c.now));
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, FiringGapTable,
    ::testing::Values(GapCase{"OnceSameMinute", AlertMode::Once, 5, 20261216100000, 20261216100000, false},
                      GapCase{"OnceNextMinute", AlertMode::Once, 5, 20261216100000, 20261216100100, true},
                      GapCase{"EveryM5FourMinutes", AlertMode::Every, 5, 20261216100000, 20261216100400, false},
                      GapCase{"EveryM5FiveMinutes", AlertMode::Every, 5, 20261216100000, 20261216100500, true},
                      GapCase{"EveryH1OverMidnight", AlertMode::Every, 60, 20261216233000, 20261217003000, true},
                      GapCase{"EveryD1SameDay", AlertMode::Every, 1440, 20261216090000, 20261216145900, false},
                      // A daily bar is a trading day, not 1440 minutes: the next morning is the next bar.
                      GapCase{"EveryD1NextMorning", AlertMode::Every, 1440, 20261216145900, 20261217090000, true},
                      GapCase{"EveryW1MondayToFriday", AlertMode::Every, 7200, 20261214090000, 20261218145900, false},
                      GapCase{"EveryW1FridayToMonday", AlertMode::Every, 7200, 20261218145900, 20261221090000, true}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
