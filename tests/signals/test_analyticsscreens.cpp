/*
 * These tests cover the analytics screens and the computations under them. Strength series made
 * into lines by linesWithStrengths drive computeMarketStages, which labels days with market
 * stages. analyticsEntry turns one line plus those stages into a title, tone, glyph and subtitle.
 * Through appData.mAnalytics, the same lines fill AnalyticsList, which adds entries as it is
 * scrolled, and AnalyticsDetail, which shows one day's symbols and a StrengthCurve. A tapped
 * symbol row then opens that symbol in the front chart window.
 */
#include "../chart/chartwindowfixture.h"
#include "core/appfiles.h"
#include "signals/analyticsdetail.h"
#include "signals/analyticslist.h"
#include "signals/marketstages.h"
#include "signals/screenparts.h"
#include "signals/strengthcurve.h"
#include "signalsfixture.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include <vector>

namespace {

// Analytics lines of consecutive days with the given strength values.
QStringList linesWithStrengths(const std::vector<double> &values) {
    QStringList lines;
    // Days run from 2023-01-01, one per value, and the value is scaled to thousandths with a cast
    // that truncates: 0.85 becomes "ts;850".
    QDate day(2023, 1, 1);
    for (const double value : values) {
        lines << day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("|b;FPT|ts;") +
                     QString::number(static_cast<int>(value * 1000));
        day = day.addDays(1);
    }
    return lines;
}

// flatThen(44, {0.85}) yields 45 values, 44 of them 0.5 and then 0.85, so only the tail varies
// between cases.
std::vector<double> flatThen(int flat, const std::vector<double> &tail) {
    std::vector<double> values(static_cast<size_t>(flat), 0.5);
    values.insert(values.end(), tail.begin(), tail.end());
    return values;
}

struct StageCase {
    std::vector<double> mValues;
    // The stage label expected on the last line's day.
    QString mLastLabel; // empty: the last day has no label
    const char *mWhy;
};

using MarketStagesTest = SignalsTest;

// The last day is read from the first eight characters of the last line. A day missing from the
// map means no label. A case of 40 values, such as flatThen(39, {0.85}), must give no stages for
// any day, not just the last.
TEST_F(MarketStagesTest, TheLastDayIsLabelledByItsValueAndTheDaysBefore) {
    const std::vector<StageCase> cases{
        {flatThen(44, {0.85}), text(u"msg", u"sell_stage"), "above 0.79"},
        {flatThen(44, {0.15}), text(u"msg", u"bottoming_stage"), "below 0.21"},
        {flatThen(39, {0.85}), QString(), "40 values are too few"},
        {flatThen(44, {0.25, 0.3, 0.35}), text(u"msg", u"buy_stage"), "rising from a low two days back"},
        {flatThen(44, {0.45, 0.42, 0.4}), QString(), "falling, no low"},
        {flatThen(44, {0.85, 0.8, 0.7, 0.6, 0.55, 0.5}), text(u"msg", u"bulltrap_stage"), "falling back from a peak"},
        {flatThen(44, {0.85, 0.8, 0.7, 0.6, 0.55, 0.3}), QString(), "too low for a trap"},
    };
    for (const StageCase &c : cases) {
        const QStringList lines = linesWithStrengths(c.mValues);
        const std::map<int, QString> stages = computeMarketStages(lines);
        const int lastDay = lines.last().left(8).toInt();
        const auto found = stages.find(lastDay);
        const QString label = found == stages.end() ? QString() : found->second;
        EXPECT_EQ(label, c.mLastLabel) << c.mWhy;
        // This also holds at exactly 40 values, the smallest series checked to give nothing.
        if (c.mValues.size() <= 40) {
            EXPECT_TRUE(stages.empty()) << c.mWhy;
        }
    }
}

struct EntryCase {
    const char *mLine;
    QString mTitle;
    Tone mTone;
    QChar mGlyph;
    bool mRedTitle;
    const char *mWhy;
};

// The tone follows the list sizes: five buys against two sells is blue, three against two is grey,
// six sells is red. The stage from the map is appended after " | ". A red day drops a buy stage,
// while a blue day keeps it.
TEST_F(MarketStagesTest, EntriesShowStrengthConditionAndListSizes) {
    const Tone red = Tone::Error;
    const Tone blue = Tone::Link;
    const Tone grey = Tone::Muted;
    const std::map<int, QString> stages{{20240105, text(u"msg", u"buy_stage")},
                                        {20240104, text(u"msg", u"sell_stage")}};
    const std::vector<EntryCase> cases{
        {"20240103|b;A;B;C;D;E|s;F;G", QStringLiteral("2024/01/03"), blue, INFO_GLYPH, false, "five buys, two sells"},
        {"20240103|b;A;B;C|s;F;G", QStringLiteral("2024/01/03"), grey, INFO_GLYPH, false, "three buys, two sells"},
        {"20240103|b;A|s;B;C;D;E;F;G", QStringLiteral("2024/01/03"), red, INFO_GLYPH, false, "six sells"},
        {"20240103|ts;734|ds|mk", QStringLiteral("2024/01/03 SI 0.734") + text(u"msg", u"ds"), red, WARNING_GLYPH, true,
         "ds before mk"},
        {"20240103|mw|mk", QStringLiteral("2024/01/03") + text(u"msg", u"mk"), grey, INFO_GLYPH, false, "mk before mw"},
        {"20240104|ts;850", QStringLiteral("2024/01/04 SI 0.85 | ") + text(u"msg", u"sell_stage"), grey, INFO_GLYPH,
         false, "the stage without a condition"},
        {"20240105|b;A|s;B;C;D;E;F;G", QStringLiteral("2024/01/05"), red, INFO_GLYPH, false,
         "a red day loses its buy stage"},
        {"20240105|b;A;B;C;D|s;F", QStringLiteral("2024/01/05 | ") + text(u"msg", u"buy_stage"), blue, INFO_GLYPH,
         false, "a blue day keeps it"},
    };
    for (const EntryCase &c : cases) {
        const AnalyticsEntry entry = analyticsEntry(QString::fromLatin1(c.mLine), stages);
        EXPECT_EQ(entry.title, c.mTitle) << c.mWhy;
        EXPECT_EQ(entry.iconTone, c.mTone) << c.mWhy;
        EXPECT_EQ(entry.glyph, c.mGlyph) << c.mWhy;
        EXPECT_EQ(entry.redTitle, c.mRedTitle) << c.mWhy;
    }
    // Buys are joined with ", " and sells go on a new line in a span coloured with the palette's
    // error colour. Without sells the subtitle holds only the buys.
    EXPECT_EQ(
        analyticsEntry(QStringLiteral("20240103|b;A;B|s;C"), {}).subtitle,
        QStringLiteral("A, B<br><span style=\"color:%1\">C</span>").arg(QColor::fromRgba(uiPalette().mError).name()))
        << "the sells in the theme's red";
    EXPECT_EQ(analyticsEntry(QStringLiteral("20240103|b;A;B"), {}).subtitle, QStringLiteral("A, B"));
}

using AnalyticsScreens = SignalsTest;

// With 30 lines the list first builds FIRST_SHOWN entries. The entry whose "entry" property is 0
// must carry the newest day, which is the last line.
TEST_F(AnalyticsScreens, TheListGrowsWhenScrolledToItsEnd) {
    appData.mAnalytics = linesWithStrengths(std::vector<double>(30, 0.5));
    AnalyticsList list;
    list.resize(400, 500);
    list.show();
    ASSERT_EQ(list.shownCount(), AnalyticsList::FIRST_SHOWN);
    const auto entries = list.findChildren<QWidget *>(QStringLiteral("analyticsEntry"));
    ASSERT_EQ(entries.size(), AnalyticsList::FIRST_SHOWN);
    QLabel *firstTitle = nullptr;
    for (QWidget *entry : entries) {
        if (entry->property("entry").toInt() == 0) {
            firstTitle = entry->findChild<QLabel *>(QStringLiteral("entryTitle"));
        }
    }
    ASSERT_NE(firstTitle, nullptr);
    EXPECT_TRUE(firstTitle->text().startsWith(analyticsDayText(appData.mAnalytics.last().left(8)))) << "newest first";
    // The short wait lets the layout settle so the scroll bar has a range. Moving to its end then
    // shows all 30 entries.
    QTest::qWait(50);
    QScrollBar *bar = list.mArea->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(list.shownCount(), 30);
    EXPECT_EQ(list.findChildren<QWidget *>(QStringLiteral("analyticsEntry")).size(), 30);
}

// The names file is written before the detail is built, so the detail can read names from it. "
// FPT Corporation " must appear without its spaces.
TEST_F(AnalyticsScreens, TheDetailShowsTheDaysListsNamesAndTheCurveUpToIt) {
    QFile info(QDir(mDir.path()).filePath(SYMINFO_FILE));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("FPT, FPT Corporation ,HOSE,Tech,VN30\nVNM,Vinamilk,HOSE,Food,VN30\n1VNM,World copy,X,Y,Z\n");
    info.close();
    appData.mAnalytics = linesWithStrengths(std::vector<double>(10, 0.4));
    appData.mAnalytics << QStringLiteral("20240105|ds|b;VNM;FPT|s;HPG|ts;200") << QStringLiteral("20240106|b;SSI");
    // Index 1 counts from the newest line, so with twelve lines it picks 20240105 and not the
    // newer 20240106.
    const AnalyticsDetail detail(1, false);
    EXPECT_EQ(detail.mLine.day, 20240105);
    std::vector<QString> shown;
    std::vector<QString> names;
    for (QWidget *row : detail.findChildren<QWidget *>(QStringLiteral("symbolRow"))) {
        shown.push_back(row->property("symbol").toString());
        for (QLabel *label : row->findChildren<QLabel *>()) {
            names.push_back(label->text());
        }
    }
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("FPT"), QStringLiteral("VNM"), QStringLiteral("HPG")}))
        << "buys sorted, then sells";
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("FPT Corporation")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("Vinamilk")), names.end());
    // The curve stops at the chosen day: the ten lines before it plus the day itself, whose ts;200
    // gives 0.2.
    const std::vector<StrengthPoint> &points = detail.mCurve->points();
    ASSERT_EQ(points.size(), 11U) << "the day itself and the ten before, not the newer day";
    EXPECT_EQ(points.back().day, QStringLiteral("2024/01/05"));
    EXPECT_DOUBLE_EQ(points.back().value, 0.2);
    bool warned = false;
    for (QLabel *label : detail.findChildren<QLabel *>()) {
        warned = warned || label->text() == text(u"msg", u"ds_detail");
    }
    EXPECT_TRUE(warned);
}

// The click at x 395 of 400 is nearest the third point, index 2. The render then counts pixels of
// the curve's colour to show that the line and the touched point were drawn.
TEST_F(AnalyticsScreens, TouchingTheCurveShowsTheNearestDay) {
    StrengthCurve curve({{0, 0.2, QStringLiteral("a")}, {1, 0.5, QStringLiteral("b")}, {2, 0.9, QStringLiteral("c")}});
    curve.resize(400, 220);
    QTest::mouseClick(&curve, Qt::LeftButton, {}, QPoint(395, 100));
    EXPECT_EQ(curve.mTouched, 2U);
    QImage image(curve.size(), QImage::Format_ARGB32);
    curve.render(&image);
    int curvePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            curvePixels += image.pixelColor(x, y) == QColor(0x15, 0x65, 0xc0) ? 1 : 0;
        }
    }
    EXPECT_GT(curvePixels, 300) << "the line and the touched point";
}

// A symbol of the day's lists opens in the front window; the list closes with the detail unless
// the detail came from an alert.
class AnalyticsSymbolTap : public ChartWindowTest {
protected:
    // Signal state is cleared on both sides so each test starts with only this one line, whose buy
    // list holds WORLD2.
    void SetUp() override {
        ChartWindowTest::SetUp();
        clearSignalState();
        appData.mAnalytics = {QStringLiteral("20240105|b;") + WORLD2 + QStringLiteral("|ts;500")};
    }

    void TearDown() override {
        clearSignalState();
        ChartWindowTest::TearDown();
    }

    // The click lands on the first symbol row. If the row is missing, the ASSERT returns from this
    // helper only.
    static void tapSymbol(QWidget &detail) {
        QWidget *row = detail.findChild<QWidget *>(QStringLiteral("symbolRow"));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    }
};

TEST_F(AnalyticsSymbolTap, FromTheListBothClose) {
    ChartWindow &window = open(WORLD);
    AnalyticsList list;
    list.show();
    // The detail may be deleted when it closes, so a QPointer holds it and the later check accepts
    // null.
    const QPointer<AnalyticsDetail> detail = list.openDetail(0);
    tapSymbol(*detail);
    ASSERT_TRUE(QTest::qWaitFor([&list] { return !list.isVisible(); }, 20000));
    EXPECT_TRUE(detail.isNull() || !detail->isVisible());
    // Opening from the list moves the front window to WORLD2 on the D1 timeframe.
    EXPECT_EQ(window.symbol()->mName, WORLD2);
    EXPECT_EQ(window.setting.tf, QStringLiteral("D1"));
}

TEST_F(AnalyticsSymbolTap, FromAnAlertOnlyTheDetailCloses) {
    ChartWindow &window = open(WORLD);
    bool listClosed = false;
    // The second argument marks the detail as opened from an alert. The callback given to
    // onSymbolOpened must then not run, so the flag stays false.
    AnalyticsDetail detail(0, true);
    detail.onSymbolOpened = [&listClosed] { listClosed = true; };
    detail.show();
    tapSymbol(detail);
    ASSERT_TRUE(QTest::qWaitFor([&detail] { return !detail.isVisible(); }, 20000));
    EXPECT_FALSE(listClosed);
    EXPECT_EQ(window.symbol()->mName, WORLD2);
}

} // namespace
