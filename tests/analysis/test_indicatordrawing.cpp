// The indicators painting themselves: label texts, the cloud's crossing point, and what lands on
// the pixels of a panel or the price area.

#include "../core/fakewindows.h"
#include "../logcapture.h"
#include "analysis/indicatorpainting.h"
#include "analysis/indicators/adxindicator.h"
#include "analysis/indicators/atrindicator.h"
#include "analysis/indicators/cciindicator.h"
#include "analysis/indicators/ichimokuindicator.h"
#include "analysis/indicators/macdindicator.h"
#include "analysis/indicators/maindicator.h"
#include "analysis/indicators/parabolicsarindicator.h"
#include "analysis/indicators/rsiindicator.h"
#include "analysis/indicators/stdindicator.h"
#include "analysis/indicators/stochoscindicator.h"
#include "indicatorfixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The panel every panel test paints into, and the label column right of it.
const QRectF PANEL(0.0, 100.0, 400.0, 220.0);
constexpr int IMAGE_WIDTH = 460;
constexpr int IMAGE_HEIGHT = 340;

// FakeWindow's zoom preset 2: 8 pixels per bar, the wick 3 pixels into the slot.
constexpr double PIX_PER_BAR = 8.0;
constexpr double WICK = 3.0;

constexpr QRgb LINE = 0xFFFF0000;
constexpr QRgb INVISIBLE = 0x00000000;

double barX(int i) {
    return i * PIX_PER_BAR + WICK;
}

// A chart window on a symbol with n one-minute bars; the window gives the zoom and the cursor.
struct Chart {
    explicit Chart(size_t n) {
        window.mSymbol->mT1Bars = barsWithCloses(std::vector<double>(n, 50.0));
        window.mSymbol->mDrawBarIdx = 0;
    }

    Symbol &symbol() { return *window.mSymbol; }

    FakeWindow window{QStringLiteral("VNM")};
};

QImage paint(const std::function<void(QPainter &)> &draw) {
    QImage image(IMAGE_WIDTH, IMAGE_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

// How much of a pure red line covers the pixel (0 on white, grey or black).
double redness(const QImage &image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return std::max(0, qRed(pixel) - qGreen(pixel)) / 255.0;
}

// The centre height of the red line crossing column x, or none when it does not.
std::optional<double> redLineY(const QImage &image, int x) {
    double weight = 0.0;
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const double r = redness(image, x, y);
        weight += r;
        sum += r * (y + 0.5);
    }
    return weight > 0.3 ? std::optional<double>(sum / weight) : std::nullopt;
}

bool isColour(QRgb pixel, QRgb colour, int tolerance = 8) {
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// Runs of rows that are mostly of the colour between x0 and x1 (a box with text on it still shows
// its colour between the glyphs; the edges of a glyph elsewhere touch only a few pixels).
int runsOfColour(const QImage &image, int x0, int x1, QRgb colour) {
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        int pixels = 0;
        for (int x = x0; x < x1; ++x) {
            pixels += isColour(image.pixel(x, y), colour, 2) ? 1 : 0;
        }
        const bool hit = pixels >= (x1 - x0) / 3;
        runs += hit && !inRun ? 1 : 0;
        inRun = hit;
    }
    return runs;
}

std::vector<int> rowsOfColour(const QImage &image, int x, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (isColour(image.pixel(x, y), colour, 2)) {
            rows.push_back(y);
        }
    }
    return rows;
}

double panelY(double value, double lo, double hi) {
    return PANEL.bottom() - (value - lo) * PANEL.height() / (hi - lo);
}

} // namespace

TEST(IndicatorDrawing, FormatLabel) {
    struct Case {
        std::optional<double> value;
        const char *text;
        const char *why;
    };

    const Case cases[] = {
        {12.5, "12.5", "trailing zeros are dropped"},
        {1234.5678, "1,234.57", "2 fraction digits from 1000 on, with the thousands separator"},
        {0.123456, "0.1235", "4 fraction digits below 10"},
        {999.9996, "1,000", "rounded to 3 digits, it reaches the next thousand"},
        {123.45678, "123.457", "3 fraction digits below 1000"},
        {9.99996, "10", "below 10 rounds to 4 digits"},
        {-12.345678, "-12.3457", "a negative value always gets 4 digits"},
        {-1234.5, "-1,234.5", "a negative value is grouped after its sign"},
        {1234567.891, "1,234,567.89", "every thousand is separated"},
        {100.0, "100", "a whole number has no point"},
        {-0.00001, "0", "a tiny negative value rounds to a plain zero"},
        {std::nullopt, "", "no value, no text"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatLabel(c.value), QString::fromUtf8(c.text)) << c.why;
    }
}

TEST(IndicatorDrawing, GetCrossPt) {
    struct Case {
        double x1, x2, yA1, yA2, yB1, yB2;
        QPointF expected;
        const char *why;
    };

    const QPointF none(-1.0, 0.0);
    const Case cases[] = {
        {0, 1, 0, 2, 2, 0, {0.5, 1.0}, "symmetric spans cross in the middle"},
        {10, 18, 100, 120, 130, 90, {14.0, 110.0}, "the gap of 30 closes by 2.5 + 5 per pixel: 4 pixels in"},
        {0, 1, 0, 1, 2, 3, none, "parallel spans never cross"},
        {0, 1, 0, 1, 3, 2.5, none, "the lines would cross at x = 2, right of the segments"},
        {0, 1, 1, 2, 1, 0, {0.0, 1.0}, "spans that start at one point cross there"},
        {0, 1, 0, 2, 2, 2, {1.0, 2.0}, "spans that meet at the end cross there"},
    };
    for (const Case &c : cases) {
        const QPointF p = GetCrossPt(c.x1, c.x2, c.yA1, c.yA2, c.yB1, c.yB2);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-9) << c.why;
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-9) << c.why;
    }
}

// A panel fits its scale to the values it paints over the visible bars, 5 % of the range added
// below and above.
TEST(IndicatorDrawing, PanelScale) {
    struct Case {
        std::function<double(size_t)> value; // the RSI value of bar i
        int64_t first;                       // first visible bar
        size_t probeBar;                     // a bar inside a flat stretch
        double lo, hi;
        const char *why;
    };

    const auto steps = [](size_t i) { return i < 40 ? 30.0 : 70.0; };
    const Case cases[] = {
        {steps, 0, 20, 28.0, 72.0, "30 and 70: 2 added on each side"},
        {steps, 0, 42, 28.0, 72.0, "the upper stretch"},
        {[](size_t) { return 50.0; }, 0, 20, 49.0, 51.0, "a flat line runs through the middle"},
        {[](size_t i) { return i < 10 ? 1000.0 : (i < 40 ? 30.0 : 70.0); }, 10, 20, 28.0, 72.0,
         "bars left of the view do not count"},
        {[](size_t i) { return i < 6 ? 0.0 : (i < 40 ? 30.0 : 70.0); }, 0, 20, 28.0, 72.0,
         "slots inside the warm-up (before period + 1) are not painted and do not count"},
    };
    for (const Case &c : cases) {
        Chart chart(80);
        RSIIndicator rsi;
        rsi.setSymbol(&chart.symbol());
        rsi.mPeriod = 5;
        rsi.mColor = LINE;
        rsi.mValues.resize(80);
        for (size_t i = 0; i < 80; ++i) {
            rsi.mValues[i] = c.value(i);
        }
        chart.symbol().mDrawBarIdx = c.first;
        const QImage image = paint([&](QPainter &p) { rsi.draw(p, PANEL, 45); });
        const int column = static_cast<int>(barX(static_cast<int>(c.probeBar - static_cast<size_t>(c.first)))) + 4;
        const std::optional<double> y = redLineY(image, column);
        ASSERT_TRUE(y.has_value()) << c.why;
        EXPECT_NEAR(*y, panelY(c.value(c.probeBar), c.lo, c.hi), 0.6) << c.why;
    }
}

// The 20 and 80 lines of the RSI appear only inside the scale, and then label the scale.
TEST(IndicatorDrawing, RsiLevelLines) {
    struct Case {
        double low, high;
        bool lines;
        const char *why;
    };

    const Case cases[] = {
        {25.0, 75.0, false, "25 to 75 with the margins stays inside 20 ... 80"},
        {10.0, 90.0, true, "10 to 90 spans both levels"},
    };
    const QRgb levelLine = 0xFFBDBDBD;
    for (const Case &c : cases) {
        Chart chart(60);
        RSIIndicator rsi;
        rsi.setSymbol(&chart.symbol());
        rsi.mColor = INVISIBLE;
        rsi.mValues.assign(60, c.low);
        for (size_t i = 30; i < 60; ++i) {
            rsi.mValues[i] = c.high;
        }
        rsi.mPeriod = 2;
        const QImage image = paint([&](QPainter &p) { rsi.draw(p, PANEL, 50); });
        // Left of the first bar's wick only the level lines cross the panel.
        const std::vector<int> rows = rowsOfColour(image, 1, levelLine);
        if (!c.lines) {
            EXPECT_TRUE(rows.empty()) << c.why;
            continue;
        }
        const double margin = (c.high - c.low) / 20.0;
        ASSERT_EQ(rows.size(), 2U) << c.why;
        EXPECT_NEAR(rows[0], panelY(80.0, c.low - margin, c.high + margin), 1.0) << c.why;
        EXPECT_NEAR(rows[1], panelY(20.0, c.low - margin, c.high + margin), 1.0) << c.why;
    }
}

// The MACD histogram grows from the zero line, or from the panel edge nearer to zero.
TEST(IndicatorDrawing, MacdHistogramZeroLevel) {
    struct Case {
        double low, high; // the histogram alternates between them
        double zeroY;     // where the bars end
        const char *why;
    };

    const double mixedMargin = 2.0; // (30 - -10) / 20
    const Case cases[] = {
        {5.0, 25.0, PANEL.bottom(), "all positive: from the bottom edge"},
        {-25.0, -5.0, PANEL.top(), "all negative: from the top edge"},
        {-10.0, 30.0, panelY(0.0, -10.0 - mixedMargin, 30.0 + mixedMargin), "both signs: from the zero line"},
    };
    const QRgb histogramColour = 0xFF0000FF;
    for (const Case &c : cases) {
        Chart chart(40);
        MACDIndicator macd;
        macd.setSymbol(&chart.symbol());
        // Settled from slot 2, the signal from slot 4: segment 10 is painted.
        macd.mFastPeriod = 1;
        macd.mSlowPeriod = 2;
        macd.mPeriod = 2;
        macd.mMACDColor = histogramColour;
        macd.mSignalColor = INVISIBLE;
        for (size_t i = 0; i < 40; ++i) {
            macd.mMACD.push_back(i % 2 == 0 ? c.low : c.high);
            macd.mSignal.push_back(c.low);
        }
        const QImage image = paint([&](QPainter &p) { macd.draw(p, PANEL, 40); });
        // Segment 10 ends at bar 11, whose value is the high one; its bar stands at x(10) + 8.
        const int column = static_cast<int>(barX(10) + PIX_PER_BAR);
        const double margin = (c.high - c.low) / 20.0;
        const double valueY = panelY(c.high, c.low - margin, c.high + margin);
        const double from = std::min(valueY, c.zeroY);
        const double to = std::max(valueY, c.zeroY);
        EXPECT_TRUE(isColour(image.pixel(column, static_cast<int>(from) + 1), histogramColour)) << c.why;
        EXPECT_TRUE(isColour(image.pixel(column, static_cast<int>(to) - 1), histogramColour)) << c.why;
        if (to + 2 < PANEL.bottom()) {
            EXPECT_FALSE(isColour(image.pixel(column, static_cast<int>(to) + 2), histogramColour)) << c.why;
        }
        if (from - 2 > PANEL.top()) {
            EXPECT_FALSE(isColour(image.pixel(column, static_cast<int>(from) - 2), histogramColour)) << c.why;
        }
    }
}

// Parabolic SAR dots: one per visible bar but the last, none for bar 0.
TEST(IndicatorDrawing, ParabolicSarDotCount) {
    struct Case {
        int64_t first;
        int count;
        size_t bars;
        int dots;
        const char *why;
    };

    const Case cases[] = {
        {10, 50, 100, 49, "50 visible bars: the last gets no dot"},
        {0, 50, 100, 48, "bar 0 has no dot either"},
        {10, 50, 30, 19, "the series ends after 20 visible bars"},
    };
    for (const Case &c : cases) {
        Chart chart(c.bars);
        ParabolicSARIndicator sar;
        sar.setSymbol(&chart.symbol());
        sar.mColor = LINE;
        sar.mValues.assign(c.bars, 50.0);
        chart.symbol().mDrawBarIdx = c.first;
        const QRectF price(0.0, 0.0, 420.0, 300.0);
        const QImage image = paint([&](QPainter &p) { sar.draw(p, price, c.count, 0.0, 100.0); });
        int dots = 0;
        for (int i = 0; i < c.count; ++i) {
            const int x = static_cast<int>(barX(i));
            const bool dot = redness(image, x - 1, 150) > 0.2 || redness(image, x, 150) > 0.2;
            dots += dot ? 1 : 0;
        }
        EXPECT_EQ(dots, c.dots) << c.why;
    }
}

// A panel whose series is empty paints its frame and caption and nothing else.
TEST(IndicatorDrawing, EmptySeriesPanelShowsFrameAndCaption) {
    Chart chart(50);
    RSIIndicator rsi;
    rsi.setSymbol(&chart.symbol());
    chart.window.mTap = QPointF(100.0, 200.0); // a cursor inside the panel adds no label either
    const QImage image = paint([&](QPainter &p) { rsi.draw(p, PANEL, 40); });

    const int bottom = static_cast<int>(PANEL.bottom());
    for (int x = 0; x < static_cast<int>(PANEL.right()); x += 37) {
        EXPECT_TRUE(isColour(image.pixel(x, bottom), 0xFF000000)) << "the frame line at x " << x;
    }
    int caption = 0;
    for (int y = static_cast<int>(PANEL.top()); y < static_cast<int>(PANEL.top()) + 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            caption += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(caption, 20) << "the caption RSI(20) is written at the top left";
    for (int y = static_cast<int>(PANEL.top()) + 30; y < bottom; ++y) {
        for (int x = 0; x < IMAGE_WIDTH; ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "nothing else at " << x << "," << y;
        }
    }
}

// The boxed labels in the label column: the last value with the panel, and the value at the cursor
// apart from it when the cursor lies strictly inside the panel.
TEST(IndicatorDrawing, CursorLabel) {
    struct Case {
        QPointF cursor;
        int boxes;
        const char *why;
    };

    const Case cases[] = {
        {{0.0, 0.0}, 1, "no cursor: the last value only"},
        {{100.0, 200.0}, 2, "a cursor inside the panel adds its value"},
        {{100.0, PANEL.top()}, 1, "a cursor on the top edge adds nothing"},
        {{100.0, PANEL.bottom()}, 1, "nor one on the bottom edge"},
    };
    const QRgb labelBox = 0xFFE0E0E0;
    for (const Case &c : cases) {
        Chart chart(50);
        RSIIndicator rsi;
        rsi.setSymbol(&chart.symbol());
        rsi.mPeriod = 2;
        rsi.mValues.assign(50, 40.0);
        rsi.mValues[49] = 75.0;
        chart.window.mTap = c.cursor;
        const QImage image = paint([&](QPainter &p) {
            rsi.draw(p, PANEL, 50);
            rsi.drawCursorLabel(p);
        });
        const auto left = static_cast<int>(PANEL.right());
        EXPECT_EQ(runsOfColour(image, left, left + static_cast<int>(labelMetrics().width), labelBox), c.boxes) << c.why;
    }
}

// The cloud between spans A and B: the piece where span A lies below span B in the up colour, the
// piece after their crossing in the down colour.
TEST(IndicatorDrawing, IchimokuCloudChangesColourAtTheCrossing) {
    constexpr size_t N = 60;
    Chart chart(N);
    IchimokuIndicator ichimoku;
    ichimoku.setSymbol(&chart.symbol());
    ichimoku.mTenkanPeriod = 2;
    ichimoku.mKijunPeriod = 2;
    ichimoku.mSenkouBPeriod = 2;
    ichimoku.mTenkanColor = INVISIBLE;
    ichimoku.mKijunColor = INVISIBLE;
    ichimoku.mChikouColor = INVISIBLE;
    ichimoku.mUpKumoColor = 0xFF0000FF;
    ichimoku.mDownKumoColor = 0xFFFF0000;
    // Span A rises from 10 to 69, span B falls from 69 to 10: they cross near bar 31 (29.5 + 2).
    for (size_t i = 0; i < N; ++i) {
        ichimoku.mTenkan.push_back(10.0 + static_cast<double>(i));
        ichimoku.mKijun.push_back(10.0 + static_cast<double>(i));
        ichimoku.mSenkouB.push_back(69.0 - static_cast<double>(i));
    }
    const QRectF price(0.0, 0.0, 460.0, 300.0);
    const QImage image = paint([&](QPainter &p) { ichimoku.draw(p, price, 55, 0.0, 80.0); });
    const ValueScale scale{0.0, 300.0, 0.0, 80.0};
    // Bar 15 shows the spans of bar 13: A = 23, B = 56, A below B.
    const int upX = static_cast<int>(barX(15));
    const QRgb upPixel = image.pixel(upX, static_cast<int>(scale.y(40.0)));
    EXPECT_GT(qBlue(upPixel), 200) << "half-opaque blue";
    EXPECT_LT(qRed(upPixel), 160);
    // Bar 45 shows the spans of bar 43: A = 53, B = 26, A above B.
    const int downX = static_cast<int>(barX(45));
    const QRgb downPixel = image.pixel(downX, static_cast<int>(scale.y(40.0)));
    EXPECT_GT(qRed(downPixel), 200) << "half-opaque red";
    EXPECT_LT(qBlue(downPixel), 160);
    // Before bar k + B + 1 = 5 there is no cloud.
    EXPECT_EQ(image.pixel(static_cast<int>(barX(2)), static_cast<int>(scale.y(40.0))), qRgb(255, 255, 255));
}

// A value missing where a line needs it stops that indicator's painting with its prefix logged;
// the caller goes on.
TEST(IndicatorDrawing, MissingValueStopsThePaintingWithItsPrefix) {
    Chart chart(60);
    MAIndicator ma;
    ma.setSymbol(&chart.symbol());
    ma.mPeriod = 5;
    ma.mColor = LINE;
    ma.mValues.assign(60, 50.0);
    ma.mValues[30] = EMPTY_SLOT;
    const LogCapture log;
    const QRectF price(0.0, 0.0, 460.0, 300.0);
    const QImage image = paint([&](QPainter &p) { ma.draw(p, price, 55, 0.0, 100.0); });
    EXPECT_TRUE(log.contains("MA draw")) << log.text();
    EXPECT_TRUE(redLineY(image, static_cast<int>(barX(20)) + 4).has_value()) << "the line up to the gap is painted";
    EXPECT_FALSE(redLineY(image, static_cast<int>(barX(40)) + 4).has_value()) << "nothing after it";
}

namespace {

// Bars that rise and fall by turns, each opening at the close before it, so that every
// oscillator has moves both ways to work on.
std::vector<Bar> swingingBars(size_t n) {
    std::vector<double> closes;
    for (size_t i = 0; i < n; ++i) {
        closes.push_back(1280.0 + 20.0 * std::sin(static_cast<double>(i) / 4.0) + (i % 3 == 0 ? 3.0 : -2.0));
    }
    std::vector<Bar> bars = barsWithCloses(closes);
    for (size_t i = 1; i < n; ++i) {
        bars[i].mOpen = bars[i - 1].mClose;
    }
    return bars;
}

// A panel indicator with its parameters set, and the first slot each of its lines is painted
// from, in painting order.
struct WarmUpCase {
    const char *why;
    std::function<std::unique_ptr<Indicator>()> make;
    std::vector<size_t> from;
};

template <typename T>
std::function<std::unique_ptr<Indicator>()> made(std::function<void(T &)> setUp) {
    return [setUp] {
        auto indicator = std::make_unique<T>();
        setUp(*indicator);
        return indicator;
    };
}

std::vector<WarmUpCase> warmUpCases() {
    return {
        {"MACD(9,12,26): the slow seed at 26; the signal once the warm-up weighs under 1/1000 in it",
         made<MACDIndicator>([](MACDIndicator &m) { (void)m; }),
         {26, 56}},
        {"MACD(5,3,8)",
         made<MACDIndicator>([](MACDIndicator &m) {
             m.mPeriod = 5;
             m.mFastPeriod = 3;
             m.mSlowPeriod = 8;
         }),
         {8, 25}},
        {"MACD(2,30,10): the fast period above the slow one waits for the later seed",
         made<MACDIndicator>([](MACDIndicator &m) {
             m.mPeriod = 2;
             m.mFastPeriod = 30;
             m.mSlowPeriod = 10;
         }),
         {30, 36}},
        {"RSI(14): a full window before the smoothing",
         made<RSIIndicator>([](RSIIndicator &r) { r.mPeriod = 14; }),
         {15}},
        {"ADX(14): the DIs from 14, the ADX from 2 * 14 - 1",
         made<ADXIndicator>([](ADXIndicator &a) { a.mPeriod = 14; }),
         {27, 14, 14}},
        {"ADX(5)", made<ADXIndicator>([](ADXIndicator &a) { a.mPeriod = 5; }), {9, 5, 5}},
        {"ATR(20): the running average and its 3-bar average",
         made<ATRIndicator>([](ATRIndicator &a) { a.mPeriod = 20; }),
         {22}},
        {"CCI(20): a full window and the 3-bar average",
         made<CCIIndicator>([](CCIIndicator &c) { c.mPeriod = 20; }),
         {21}},
        {"Standard Deviation(10)", made<STDIndicator>([](STDIndicator &d) { d.setPeriod(10); }), {10}},
        {"Stochastic(10,5): the raw warm-up, %K's and %D's averages",
         made<StochOscIndicator>([](StochOscIndicator &st) { (void)st; }),
         {14, 18}},
        {"Stochastic(1,3): a one-bar window has no raw warm-up",
         made<StochOscIndicator>([](StochOscIndicator &st) {
             st.mKPeriod = 1;
             st.mDPeriod = 3;
         }),
         {2, 4}},
    };
}

} // namespace

// Where each panel indicator starts painting, and that nothing of it lands left of there.
TEST(IndicatorDrawing, WarmUpSlotsAreNotPainted) {
    for (const WarmUpCase &c : warmUpCases()) {
        Chart chart(60);
        chart.symbol().mT1Bars = swingingBars(60);
        const std::unique_ptr<Indicator> indicator = c.make();
        indicator->setSymbol(&chart.symbol());
        indicator->mEnabled = true;
        ASSERT_TRUE(indicator->updateData()) << c.why;
        std::vector<size_t> from;
        for (const Indicator::PanelLine &line : indicator->panelLines()) {
            from.push_back(line.from);
        }
        EXPECT_EQ(from, c.from) << c.why;

        // Every line in red: the first red column is the first painted segment's.
        indicator->mColor = LINE;
        for (int i = 0; i < indicator->getParamCount(); ++i) {
            if (indicator->paramSpecs()[static_cast<size_t>(i)].kind == ParamKind::Colour) {
                indicator->setParam(i, IndicatorValue(Colour{LINE}));
            }
        }
        const QImage image = paint([&](QPainter &p) { indicator->draw(p, PANEL, 50); });
        const size_t first = *std::min_element(c.from.begin(), c.from.end());
        std::optional<int> firstRed;
        for (int x = 0; x < static_cast<int>(PANEL.right()) && !firstRed; ++x) {
            for (int y = static_cast<int>(PANEL.top()) + 20; y < static_cast<int>(PANEL.bottom()); ++y) {
                if (redness(image, x, y) > 0.3) {
                    firstRed = x;
                    break;
                }
            }
        }
        ASSERT_TRUE(firstRed.has_value()) << c.why;
        EXPECT_GE(*firstRed, static_cast<int>(barX(static_cast<int>(first))) - 1) << c.why;
        EXPECT_LE(*firstRed, static_cast<int>(barX(static_cast<int>(first) + 1)) + 1) << c.why;
    }
}

// On an index near 1,280 the MACD's warm-up reaches about +1,280: scaled by settled values only,
// the settled signal line spans a good part of the panel instead of lying flat on the zero line.
TEST(IndicatorDrawing, MacdIsScaledBySettledValuesOnly) {
    Chart chart(120);
    chart.symbol().mT1Bars = swingingBars(120);
    MACDIndicator macd;
    macd.setSymbol(&chart.symbol());
    macd.mEnabled = true;
    ASSERT_TRUE(macd.updateData());
    ASSERT_GT(macd.mMACD[20], 1000.0) << "the fast average alone before the slow seed";
    // Bars 20 ... 69 in view: the warm-up and the settled signal (from bar 56) both.
    chart.symbol().mDrawBarIdx = 20;
    macd.mSignalColor = LINE;
    macd.mMACDColor = INVISIBLE;
    const QImage image = paint([&](QPainter &p) { macd.draw(p, PANEL, 50); });
    double top = PANEL.bottom();
    double bottom = PANEL.top();
    for (int x = static_cast<int>(barX(56 - 20)); x < static_cast<int>(PANEL.right()); ++x) {
        if (const std::optional<double> y = redLineY(image, x)) {
            top = std::min(top, *y);
            bottom = std::max(bottom, *y);
        }
    }
    EXPECT_GT(bottom - top, PANEL.height() / 5.0);
}
