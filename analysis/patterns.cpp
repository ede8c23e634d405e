/*
 * Finds which of thirty candlestick patterns end at a chart bar, and with what sense. getPatterns
 * checks the bar index and the mask, takes a threshold base from the symbol's ATR smoothed series,
 * builds a Context over the tested bar and the four before it, and runs every masked rule of the
 * DEFINITIONS table in table order. Each rule that returns a sense appends one Pattern. Rules that
 * need a trend get it lazily from the Context, which runs trendOf once for the bar before the
 * tested one. The table order fixes the order of PATTERNS, of the mask bits and of the hits.
 */
#include "patterns.h"

#include "analysis/candle.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/stindicator.h"
#include "core/logging.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"

#include <array>
#include <optional>
#include <typeinfo>
#include <utility>

namespace {

// Where the symbol's indicator list keeps them; searched by type when a list is laid out otherwise.
constexpr size_t ATR_POSITION = 1;
constexpr size_t TREND_POSITION = 3;

// Asked for every visible bar on every repaint: an exact type test is a pointer comparison, where a
// dynamic_cast walks the class hierarchy.
template <typename T>
T *ofType(SymbolIndicator *indicator) {
    // The null test must come first, because typeid of a dereferenced null polymorphic pointer
    // throws. A subclass of T fails the exact comparison and is not found.
    return indicator != nullptr && typeid(*indicator) == typeid(T) ? static_cast<T *>(indicator) : nullptr;
}

// Gives the first indicator whose dynamic type is exactly T. The expected slot is tried first,
// then the whole list from its start, so of two matches the one at the expected slot wins. Gives
// nullptr when nothing matches.
template <typename T>
T *findIndicator(const Symbol &symbol, size_t expectedPosition) {
    if (expectedPosition < symbol.mIndicators.size()) {
        if (auto *found = ofType<T>(symbol.mIndicators[expectedPosition].get())) {
            return found;
        }
    }
    for (const auto &indicator : symbol.mIndicators) {
        if (auto *found = ofType<T>(indicator.get())) {
            return found;
        }
    }
    return nullptr;
}

// Turns an out-of-range index (negative ones included) or an empty NaN slot into none, so callers
// need no bounds checks of their own.
std::optional<double> slot(const Series &series, int index) {
    if (index < 0 || static_cast<size_t>(index) >= series.size() || !hasValue(series[static_cast<size_t>(index)])) {
        return std::nullopt;
    }
    return series[static_cast<size_t>(index)];
}

// The trend of one bar against the "Trend" line when it is on, else against the closes five to
// nine bars back; missing bars or slots give neither trend.
std::optional<int> trendOf(const Symbol &symbol, int j, const std::vector<Bar> &bars) {
    if (j < 0 || static_cast<size_t>(j) >= bars.size()) {
        return std::nullopt;
    }
    const double close = bars[static_cast<size_t>(j)].mClose;
    // An enabled Trend line decides alone: a close at or above the line gives 1 and a close below
    // it gives -1. An empty slot gives none rather than falling back to the closes. A disabled
    // Trend is ignored.
    const auto *trend = findIndicator<STIndicator>(symbol, TREND_POSITION);
    if (trend != nullptr && trend->mEnabled) {
        const std::optional<double> line = slot(trend->mValues, j);
        if (!line) {
            return std::nullopt;
        }
        return *line <= close ? 1 : -1;
    }
    // Without an enabled Trend, the margin is the ATR smoothed slot at j. Bars before 9 lack the
    // close nine back, so they give none, as do a missing ATR and an empty slot.
    const auto *atr = findIndicator<ATRIndicator>(symbol, ATR_POSITION);
    const std::optional<double> a = atr != nullptr ? slot(atr->mSmoothed, j) : std::nullopt;
    if (j < 9 || !a) {
        return std::nullopt;
    }
    const auto c = [&bars, j](int back) { return bars[static_cast<size_t>(j - back)].mClose; };
    // Example with *a = 2 and the closes 5, 6, 8 and 9 bars back at 100, 98, 97 and 99. Rising
    // needs close > 98 + 2 = 100 and close > 97 + 2.4 = 99.4, so a close of 101 gives 1. A close
    // that meets neither test gives 0, which is a result and not none.
    if (close > std::min(c(5), c(6)) + *a && close > std::min(c(8), c(9)) + 1.2 * *a) {
        return 1;
    }
    if (close < std::max(c(5), c(6)) - *a && close < std::max(c(8), c(9)) - 1.2 * *a) {
        return -1;
    }
    return 0;
}

// The bars a rule looks at, the thresholds of the tested bar, and the trend of the bar before it
// (worked out on first use: most rules never ask).
class Context {
public:
    // Needs 4 <= k < bars.size(), because it reads bars k down to k - 4 without checks;
    // getPatterns ensures this. c0 is the tested bar and c4 the oldest. The trend is left unset
    // until a rule asks for it.
    Context(const Symbol &symbol, int k, const std::vector<Bar> &bars, double a)
        : c0(bars[static_cast<size_t>(k)])
        , c1(bars[static_cast<size_t>(k - 1)])
        , c2(bars[static_cast<size_t>(k - 2)])
        , c3(bars[static_cast<size_t>(k - 3)])
        , c4(bars[static_cast<size_t>(k - 4)])
        , t(a)
        , mSymbol(symbol)
        , mK(k)
        , mBars(bars) {}

    Candle c0;
    Candle c1;
    Candle c2;
    Candle c3;
    Candle c4;
    Thresholds t;

    // uptrend and downtrend are both false when trendOf gives 0 or none, because none is stored as
    // 0.
    [[nodiscard]] bool uptrend() const { return trend() == 1; }

    [[nodiscard]] bool downtrend() const { return trend() == -1; }

private:
    // The first call runs trendOf for bar mK - 1 and caches the result in the mutable member.
    // Every later call, from any rule, then reuses it on the const Context. The symbol and the
    // bars are held by reference and must outlive the Context.
    [[nodiscard]] int trend() const {
        if (!mTrend) {
            mTrend = trendOf(mSymbol, mK - 1, mBars).value_or(0);
        }
        return *mTrend;
    }

    const Symbol &mSymbol;
    int mK;
    const std::vector<Bar> &mBars;
    mutable std::optional<int> mTrend;
};

using Sense = std::optional<int>;
// A rule returns NONE for no hit, 0 for a neutral hit, and 1 or -1 for a bullish or bearish one.
// Because 0 still counts as a hit, Sense is an optional rather than a plain int.
constexpr Sense NONE = std::nullopt;

Sense abandonedBaby(const Context &x) {
    const Thresholds &t = x.t;
    // The doji test on the middle bar c1 gates both branches before the outer bars are compared.
    if (!x.c1.doji(t.d1)) {
        return NONE;
    }
    if (x.c0.whiteAbove(t.e) && x.c0.l > x.c1.h && x.c2.blackAbove(t.e) && x.c2.l > x.c1.h) {
        return 1;
    }
    if (x.c0.blackAbove(t.e) && x.c0.h < x.c1.l && x.c2.whiteAbove(t.e) && x.c2.h < x.c1.l) {
        return -1;
    }
    return NONE;
}

Sense darkCloudCover(const Context &x) {
    return x.c1.whiteAbove(x.t.A) && x.c0.o > x.c1.h && x.c0.c < x.c1.mid() ? Sense(-1) : NONE;
}

Sense dojiStar(const Context &x) {
    if (!x.c0.doji(x.t.d1)) {
        return NONE;
    }
    if (x.c1.blackAbove(x.t.s) && x.c0.o < x.c1.c) {
        return 1;
    }
    return x.c1.whiteAbove(x.t.s) && x.c0.o > x.c1.c ? Sense(-1) : NONE;
}

Sense tasukiGap(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    const Candle &c2 = x.c2;
    if (c2.blackAbove(x.t.s) && c1.black() && c1.body() > c2.body() && c1.o < c2.c && c0.white() && c1.o < c0.c &&
        c0.c < c2.c) {
        return -1;
    }
    if (c2.whiteAbove(x.t.s) && c1.white() && c1.body() > c2.body() && c1.o > c2.c && c0.black() && c2.c < c0.c &&
        c0.c < c1.o) {
        return 1;
    }
    return NONE;
}

Sense dragonflyDoji(const Context &x) {
    // Sense(0) is a hit with no direction; test still reports it.
    return x.c0.doji(x.t.d1) && x.c0.h - x.c0.c < x.t.d1 / 2 && x.c0.range() > x.t.q ? Sense(0) : NONE;
}

Sense engulfing(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    if (c1.black() && c1.bodyBetween(x.t.d1, x.t.q) && c0.o < c1.c && c0.c > c1.o) {
        return 1;
    }
    return c1.white() && c1.bodyBetween(x.t.d1, x.t.q) && c0.o > c1.c && c0.c < c1.o ? Sense(-1) : NONE;
}

Sense eveningDojiStar(const Context &x) {
    return x.c2.whiteAbove(x.t.s) && x.c1.top() > x.c2.c && x.c1.doji(x.t.d1) && x.c0.black() && x.c0.c < x.c2.mid()
               ? Sense(-1)
               : NONE;
}

Sense eveningStar(const Context &x) {
    return x.c2.whiteAbove(x.t.s) && x.c1.top() > x.c2.c && x.c1.bodyBetween(x.t.d1, x.t.e) && x.c0.black() &&
                   x.c0.c < x.c2.mid()
               ? Sense(-1)
               : NONE;
}

// c4, the oldest bar, and c0 frame the three bars between them. The helper applies one test to c3,
// c2 and c1 and needs it to hold for all three, so one failing middle bar rejects the branch.
Sense threeMethods(const Context &x) {
    const Candle &c4 = x.c4;
    const std::array<const Candle *, 3> middle{&x.c3, &x.c2, &x.c1};
    const auto all = [&middle](auto test) { return std::all_of(middle.begin(), middle.end(), test); };
    if (c4.whiteAbove(x.t.s) && x.c0.whiteAbove(x.t.s) && x.c0.c > c4.c &&
        all([&](const Candle *m) { return m->black() && m->body() < x.t.e && m->o < c4.h && m->c > c4.l; })) {
        return 1;
    }
    if (c4.blackAbove(x.t.s) && x.c0.blackAbove(x.t.s) && x.c0.c < c4.c &&
        all([&](const Candle *m) { return m->white() && m->body() < x.t.e && m->c < c4.h && m->o > c4.l; })) {
        return -1;
    }
    return NONE;
}

Sense window(const Context &x) {
    if (x.c0.black() && x.c0.h < x.c1.l) {
        return -1;
    }
    return x.c0.white() && x.c0.l > x.c1.h ? Sense(1) : NONE;
}

Sense gravestoneDoji(const Context &x) {
    return x.c0.doji(x.t.d1) && x.c0.h - x.c0.c > x.t.q && x.c0.c - x.c0.l < x.t.d1 ? Sense(-1) : NONE;
}

// downtrend is tested last, so the && chain makes the Context compute trendOf only for bars whose
// candle already passed. Most of the other trend-dependent rules use the same order.
Sense hammer(const Context &x) {
    const Candle &c0 = x.c0;
    return c0.white() && c0.bodyBetween(x.t.f, x.t.e) && c0.h - c0.c < x.t.d2 && c0.range() > x.t.s && x.downtrend()
               ? Sense(1)
               : NONE;
}

// Unlike hammer, this rule asks for no trend, so it hits whatever trendOf would give.
Sense hangingMan(const Context &x) {
    const Candle &c0 = x.c0;
    return c0.black() && c0.bodyBetween(x.t.d1, x.t.e) && c0.h - c0.o < x.t.d2 && c0.range() > x.t.s ? Sense(-1) : NONE;
}

Sense harami(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    if (c0.white() && c0.bodyBetween(x.t.d1, x.t.q) && c1.blackAbove(x.t.s) && c0.h < c1.o && c0.l > c1.c) {
        return 1;
    }
    if (c0.black() && c0.bodyBetween(x.t.d1, x.t.q) && c1.whiteAbove(x.t.s) && c0.h < c1.c && c0.l > c1.o) {
        return -1;
    }
    return NONE;
}

Sense haramiCross(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    if (!c0.doji(x.t.d1)) {
        return NONE;
    }
    if (c1.blackAbove(x.t.s) && c0.top() < c1.o && c0.bottom() > c1.c) {
        return 1;
    }
    return c1.whiteAbove(x.t.s) && c0.top() < c1.c && c0.bottom() > c1.o ? Sense(-1) : NONE;
}

Sense invertedHammer(const Context &x) {
    const Candle &c0 = x.c0;
    return c0.white() && c0.bodyBetween(x.t.f, x.t.e) && c0.o - c0.l < x.t.d2 && c0.range() > x.t.s && x.downtrend()
               ? Sense(1)
               : NONE;
}

Sense kicking(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    const double d1 = x.t.d1;
    // Both bars must pass shaved(d1) before either sense is tried.
    if (!c0.shaved(d1) || !c1.shaved(d1)) {
        return NONE;
    }
    if (c1.whiteAbove(x.t.q) && c0.blackAbove(d1) && c0.o < c1.o - x.t.e) {
        return -1;
    }
    return c1.blackAbove(x.t.q) && c0.whiteAbove(d1) && c0.o > c1.o + x.t.e ? Sense(1) : NONE;
}

// Example: with a range of 10 above t.ls, an upper value above 7 gives -1. Otherwise a lower value
// above 7 gives 1. Both at 7 or less give none.
Sense longShadow(const Context &x) {
    const Candle &c0 = x.c0;
    if (c0.range() <= x.t.ls) {
        return NONE;
    }
    if (c0.upper() > 0.7 * c0.range()) {
        return -1;
    }
    return c0.lower() > 0.7 * c0.range() ? Sense(1) : NONE;
}

Sense marubozu(const Context &x) {
    if (x.c0.body() <= x.t.q || !x.c0.shaved(x.t.d1)) {
        return NONE;
    }
    // After the gates, the sense follows the white test alone: a bar that fails it counts as -1.
    return x.c0.white() ? 1 : -1;
}

Sense morningDojiStar(const Context &x) {
    return x.c2.blackAbove(x.t.s) && x.c1.doji(x.t.d1) && x.c1.o < x.c2.c && x.c0.white() && x.c0.o > x.c1.top() &&
                   x.c0.c > x.c2.mid() && x.downtrend()
               ? Sense(1)
               : NONE;
}

Sense morningStar(const Context &x) {
    return x.c2.blackAbove(x.t.s) && x.c1.bodyBetween(x.t.d1, x.t.g6) && x.c1.top() < x.c2.c && x.c0.white() &&
                   x.c0.o > x.c1.top() && x.c0.c > x.c2.mid() && x.downtrend()
               ? Sense(1)
               : NONE;
}

Sense onNeck(const Context &x) {
    return x.c1.blackAbove(x.t.s) && x.c0.white() && x.c0.body() < x.t.g5 && std::abs(x.c0.c - x.c1.l) < x.t.d2
               ? Sense(-1)
               : NONE;
}

Sense piercing(const Context &x) {
    return x.c1.blackAbove(x.t.q) && x.c0.o < x.c1.l && x.c0.c > x.c1.mid() && x.downtrend() ? Sense(1) : NONE;
}

Sense shootingStar(const Context &x) {
    const Candle &c0 = x.c0;
    return c0.bodyBetween(x.t.f, x.t.e) && c0.lower() < x.t.d2 && c0.range() > x.t.s && x.uptrend() ? Sense(-1) : NONE;
}

Sense spinningTop(const Context &x) {
    const Candle &c0 = x.c0;
    return c0.bodyBetween(x.t.d1, x.t.f) && c0.upper() > c0.body() && c0.lower() > c0.body() ? Sense(0) : NONE;
}

Sense threeBlackCrows(const Context &x) {
    const auto crow = [&x](const Candle &c) { return c.blackAbove(x.t.s) && c.c - c.l < x.t.t8; };
    return crow(x.c2) && crow(x.c1) && crow(x.c0) && x.c2.c < x.c1.o && x.c1.o < x.c2.o && x.c1.c < x.c0.o &&
                   x.c0.o < x.c1.o
               ? Sense(-1)
               : NONE;
}

Sense threeWhiteSoldiers(const Context &x) {
    const auto soldier = [&x](const Candle &c) { return c.whiteAbove(x.t.s) && c.h - c.c < x.t.t8; };
    return soldier(x.c2) && soldier(x.c1) && soldier(x.c0) && x.c2.o < x.c1.o && x.c1.o < x.c2.c && x.c1.o < x.c0.o &&
                   x.c0.o < x.c1.c
               ? Sense(1)
               : NONE;
}

Sense triStar(const Context &x) {
    const double d1 = x.t.d1;
    // All three of c2, c1 and c0 must pass the doji test. The uptrend branch is asked first, and
    // when trendOf gives 0 neither branch hits.
    if (!x.c2.doji(d1) || !x.c1.doji(d1) || !x.c0.doji(d1)) {
        return NONE;
    }
    if (x.uptrend() && x.c1.bottom() > x.c2.top() && x.c1.bottom() > x.c0.top()) {
        return -1;
    }
    return x.downtrend() && x.c1.top() < x.c2.bottom() && x.c1.top() < x.c0.bottom() ? Sense(1) : NONE;
}

Sense tweezer(const Context &x) {
    const Candle &c0 = x.c0;
    const Candle &c1 = x.c1;
    if (c1.blackAbove(x.t.s) && c0.whiteAbove(3 * x.t.d1) && std::abs(c0.l - c1.l) < x.t.d1 && x.downtrend()) {
        return 1;
    }
    return c1.whiteAbove(x.t.s) && c0.black() && std::abs(c0.h - c1.h) < x.t.d1 && x.uptrend() ? Sense(-1) : NONE;
}

using Rule = Sense (*)(const Context &);

// code becomes the Pattern short name, which windowPatternMask passes to the window as the key of
// its setting.
struct Definition {
    const char *code;
    const char *name;
    Rule rule; // none for "Doji", which depends on the hits before it
};

// An entry's index is its identity: mask bit I, PATTERNS()[I] and test<I> all refer to entry I.
// Doji must stay last, so that when it is tested every other doji-named hit of the bar is already
// in the list.
constexpr std::array<Definition, PATTERN_COUNT> DEFINITIONS{{
    {"AB", "Abandoned Baby", abandonedBaby},
    {"DC", "Dark Cloud Cover", darkCloudCover},
    {"DS", "Doji Star", dojiStar},
    {"TG", "Tasuki Gap", tasukiGap},
    {"DD", "Dragonfly Doji", dragonflyDoji},
    {"E", "Engulfing", engulfing},
    {"ED", "Evening Doji Star", eveningDojiStar},
    {"ES", "Evening Star", eveningStar},
    {"TM", "Three Methods", threeMethods},
    {"W", "Window", window},
    {"GD", "Gravestone Doji", gravestoneDoji},
    {"H", "Hammer", hammer},
    {"HM", "Hanging Man", hangingMan},
    {"HR", "Harami", harami},
    {"HC", "Harami Cross", haramiCross},
    {"IH", "Inverted Hammer", invertedHammer},
    {"K", "Kicking", kicking},
    {"LS", "Long Shadow", longShadow},
    {"M", "Marubozu", marubozu},
    {"MD", "Morning Doji Star", morningDojiStar},
    {"MS", "Morning Star", morningStar},
    {"N", "On Neck", onNeck},
    {"P", "Piercing", piercing},
    {"SS", "Shooting Star", shootingStar},
    {"ST", "Spinning Top", spinningTop},
    {"3B", "Three Black Crows", threeBlackCrows},
    {"3W", "Three White Solders", threeWhiteSoldiers},
    {"3S", "Tri-Star", triStar},
    {"T", "Tweezer", tweezer},
    {"D", "Doji", nullptr},
}};

// A hit of "Doji" only when no other doji pattern was reported for the bar.
bool anyDojiHit(const std::vector<Pattern> &hits) {
    // Matches a substring of the full name, so any earlier hit whose name contains Doji suppresses
    // the plain Doji. These are Doji Star, Dragonfly Doji, Evening Doji Star, Gravestone Doji and
    // Morning Doji Star.
    return std::any_of(hits.begin(), hits.end(),
                       [](const Pattern &hit) { return hit.mName.contains(QLatin1String("Doji")); });
}

// Tests definition I; the rule is a constant of the table, so the call is direct and inlined.
template <size_t I>
void test(const Context &context, const PatternMask &mask, std::vector<Pattern> &hits) {
    // A masked-off definition never calls its rule, so it neither hits nor triggers the trend
    // computation.
    if (!mask[I]) {
        return;
    }
    Sense sense;
    // if constexpr drops the call for the Doji entry, whose rule is null. Doji instead reports 0
    // only when c0 passes the doji test and no earlier hit mentions Doji.
    if constexpr (DEFINITIONS[I].rule != nullptr) {
        sense = DEFINITIONS[I].rule(context);
    } else if (context.c0.doji(context.t.d1) && !anyDojiHit(hits)) {
        sense = 0;
    }
    // A default Sense is none, so a rule that matches no branch adds nothing. The copied
    // definition takes the rule's sense, which may be 0.
    if (sense) {
        Pattern hit = PATTERNS()[I];
        hit.mBullish = *sense;
        hits.push_back(std::move(hit));
    }
}

// The comma fold runs test<0>, test<1> and onward strictly left to right. This keeps the hits in
// table order and lets the final Doji see all the others.
template <size_t... I>
void testAll(const Context &context, const PatternMask &mask, std::vector<Pattern> &hits, std::index_sequence<I...>) {
    (test<I>(context, mask, hits), ...);
}

// The 3-bar ATR average at bar k, updating a switched-off ATR that fell behind; none (logged) when
// the series cannot give thresholds.
std::optional<double> thresholdBase(const Symbol &symbol, int k, const std::vector<Bar> &bars) {
    auto *atr = findIndicator<ATRIndicator>(symbol, ATR_POSITION);
    if (atr == nullptr) {
        spdlog::debug("wtf ??");
        return std::nullopt;
    }
    // Only a disabled ATR with fewer slots than bars is forced to update. An enabled one, or a
    // disabled one already as long as the bars, is used as it stands.
    if (!atr->mEnabled && atr->mSmoothed.size() < bars.size()) {
        atr->forceUpdate();
    }
    const Series &smoothed = atr->mSmoothed;
    // The last slot must be filled and positive (a NaN also fails the > test), or no bar gets
    // thresholds. Past that check, the slot at k itself may still be empty and give none.
    if (smoothed.empty() || !hasValue(smoothed.back()) || !(smoothed.back() > 0)) {
        spdlog::debug("wtf ??");
        return std::nullopt;
    }
    return slot(smoothed, k);
}

} // namespace

const std::vector<Pattern> &PATTERNS() {
    // Built once, on the first call, as a function-local static from DEFINITIONS in table order.
    // Every entry has mBullish 0; test copies an entry rather than changing it.
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> list;
        for (const Definition &definition : DEFINITIONS) {
            list.push_back({QString::fromLatin1(definition.code), QString::fromLatin1(definition.name), 0});
        }
        return list;
    }();
    return patterns;
}

PatternMask windowPatternMask(const Symbol &symbol) {
    PatternMask mask;
    const SymbolWindow *window = symbol.mWindow;
    // Without a window the mask is all clear, so the three-argument getPatterns returns no hits.
    if (window == nullptr) {
        return mask;
    }
    if (window->useAllPatterns()) {
        return mask.set();
    }
    for (size_t i = 0; i < PATTERN_COUNT; ++i) {
        mask[i] = window->patternOn(PATTERNS()[i].mShortName);
    }
    return mask;
}

std::vector<Pattern> getPatterns(Symbol &symbol, int k, const std::vector<Bar> &bars) {
    // Asks the window again on every call. The four-argument overload lets a repaint reuse one
    // mask for all its bars.
    return getPatterns(symbol, k, bars, windowPatternMask(symbol));
}

std::vector<Pattern> getPatterns(Symbol &symbol, int k, const std::vector<Bar> &bars, const PatternMask &mask) {
    std::vector<Pattern> hits;
    // Bars before 5 are refused because the Context reads back to k - 4. An empty mask returns
    // before the ATR is touched, so no update is forced.
    if (k < 5 || static_cast<size_t>(k) >= bars.size() || mask.none()) {
        return hits;
    }
    const std::optional<double> a = thresholdBase(symbol, k, bars);
    if (!a) {
        return hits;
    }
    const Context context(symbol, k, bars, *a);
    testAll(context, mask, hits, std::make_index_sequence<PATTERN_COUNT>());
    return hits;
}

// Asks for the trend of bar index itself, while the pattern rules ask for the bar before. None
// compares unequal to 1 and -1, so a missing trend gives false in both functions.
bool isUptrend(Symbol &symbol, int index, const std::vector<Bar> &bars) {
    return trendOf(symbol, index, bars) == 1;
}

bool isDowntrend(Symbol &symbol, int index, const std::vector<Bar> &bars) {
    return trendOf(symbol, index, bars) == -1;
}
