#include "../server/serverharness.h"
#include "analysis/chartpalette.h"
#include "chart/chartbody.h"
#include "chart/depthtable.h"
#include "chart/pagefocus.h"
#include "chart/sidemenu.h"
#include "chart/suggestiondelegate.h"
#include "chart/viewport.h"
#include "chartwindowfixture.h"
#include "core/detached.h"
#include "core/stophandle.h"
#include "net/download.h"
#include "net/session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <limits>
#include <set>

namespace {

const QStringList NAMES{QStringLiteral("AAA"), QStringLiteral("ACB"), QStringLiteral("BID"),
                        QStringLiteral("BVH"), QStringLiteral("FPT"), QStringLiteral("HPG"),
                        QStringLiteral("VCB"), QStringLiteral("VIC"), QStringLiteral("VNM")};

QStringList listed(const ChartWindow &window) {
    QStringList names;
    for (int i = 0; i < window.body()->suggestionList()->count(); ++i) {
        names << window.body()->suggestionList()->item(i)->text();
    }
    return names;
}

// A loader that holds every load until the gate opens, then gives the symbol a day of minutes.
class GatedLoader {
public:
    GatedLoader() {
        symbolServices().loadData = [this](Symbol &symbol) -> QCoro::Task<bool> {
            ++mCalls;
            if (!mGate->isCompleted()) {
                co_await qCoro(mGate.get(), &StopHandle::completed);
            }
            symbol.mT1Bars = minutesOfDays({20240105}, true);
            co_return true;
        };
    }

    void open() { mGate->complete(); }

    std::shared_ptr<StopHandle> mGate = std::make_shared<StopHandle>();
    int mCalls = 0;
};

} // namespace

class SuggestionTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        appData.mSymsName = NAMES;
        appData.mSymInfo = {{'a', 0}, {'b', 2}, {'f', 4}, {'h', 5}, {'v', 6}};
    }

    void TearDown() override {
        appData.mSymsName.clear();
        appData.mSymInfo.clear();
        ChartWindowTest::TearDown();
    }

    static void focusBox(ChartWindow &window) {
        mHostActive(window);
        window.symBox()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.state.mHasFocus; }));
    }

    static void mHostActive(ChartWindow &window) {
        window.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.window()));
    }
};

// The history, newest first, while the box holds the current symbol; else the names holding the
// text, walked from the index of its first character.
TEST_F(SuggestionTest, HistoryOrNamesFromTheFirstCharacterIndex) {
    ChartWindow &window = open(WORLD);
    appData.mSymHistory = {QStringLiteral("VIC"), QStringLiteral("FPT"), WORLD};
    focusBox(window);
    window.refresh();
    EXPECT_EQ(listed(window), (QStringList{WORLD, QStringLiteral("FPT"), QStringLiteral("VIC")}));
    window.symBox()->selectAll();
    QTest::keyClicks(window.symBox(), QStringLiteral("v"));
    // BVH holds a "v" too, but the walk starts at the names beginning with it.
    EXPECT_EQ(listed(window), (QStringList{QStringLiteral("VCB"), QStringLiteral("VIC"), QStringLiteral("VNM")}));
    EXPECT_TRUE(window.body()->suggestionList()->isVisible());
    EXPECT_EQ(window.symbol()->mName, WORLD);
}

// Each suggestion carries the short name of its symbol info line, painted beside the name; a
// symbol without a line has none.
TEST_F(SuggestionTest, RowsShowTheShortNameFromTheSymbolInfo) {
    QFile info(QDir(mDir.path()).filePath(QStringLiteral("syminfo")));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("VCB,Vietcombank,HOSE,Banking,VN30\nVNM,Vinamilk,HOSE,Food,VN30\n");
    info.close();
    ChartWindow &window = open(WORLD);
    focusBox(window);
    window.symBox()->selectAll();
    QTest::keyClicks(window.symBox(), QStringLiteral("v"));
    QListWidget *list = window.body()->suggestionList();
    ASSERT_EQ(listed(window), (QStringList{QStringLiteral("VCB"), QStringLiteral("VIC"), QStringLiteral("VNM")}));
    const QStringList expected{QStringLiteral("Vietcombank"), QString(), QStringLiteral("Vinamilk")};
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_EQ(list->item(row)->data(SHORT_NAME_ROLE).toString(), expected[row]) << row;
    }
    // The right half of a row with a short name holds its text; the row without one is flat there.
    const QImage rows = list->viewport()->grab().toImage();
    const auto distinctRight = [&](int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        std::set<QRgb> colours;
        for (int x = rect.center().x(); x < rect.right(); ++x) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                colours.insert(rows.pixel(x, y));
            }
        }
        return colours.size();
    };
    EXPECT_GT(distinctRight(0), 2u);
    EXPECT_EQ(distinctRight(1), 1u);
    EXPECT_GT(distinctRight(2), 2u);
}

// Typing until one name is left switches the window to it; deleting down to one never does.
TEST_F(SuggestionTest, AUniqueMatchSwitchesOnlyWhileTyping) {
    ChartWindow &window = open(WORLD);
    focusBox(window);
    window.symBox()->setText(QStringLiteral("VCBX"));
    window.refresh();
    QTest::keyClick(window.symBox(), Qt::Key_Backspace);
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("VCB")});
    QCoreApplication::processEvents();
    EXPECT_EQ(window.symbol()->mName, WORLD);

    window.symBox()->selectAll();
    QTest::keyClicks(window.symBox(), QStringLiteral("FP"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.symbol()->mName == QStringLiteral("FPT"); }));
    EXPECT_FALSE(window.state.mHasFocus);
    EXPECT_EQ(window.setting.sym, QStringLiteral("FPT"));
    EXPECT_EQ(appData.mSymHistory.last(), QStringLiteral("FPT"));
}

namespace {

// Where the focus may come back to a window without the user putting it in the symbol box.
struct FocusCase {
    const char *what;
    std::function<void(ChartWindow &, QWidget &host)> act;
};

// Opens the timeframe picker's popup and chooses the timeframe in it, as a user does.
void chooseTimeframe(ChartWindow &window, const QString &code) {
    QComboBox *picker = window.header()->tfPicker();
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->view()->isVisible(); }));
    picker->view()->setCurrentIndex(picker->model()->index(picker->findText(code), 0));
    QTest::keyClick(picker->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->view()->isVisible(); }));
    EXPECT_EQ(window.setting.tf, code);
}

const std::vector<FocusCase> FOCUS_CASES{
    {"a window opened on an active page", [](ChartWindow &, QWidget &) {}},
    {"a timeframe chosen in a window just opened",
     [](ChartWindow &window, QWidget &) { chooseTimeframe(window, QStringLiteral("H1")); }},
    {"a timeframe chosen while the symbol box holds the focus",
     [](ChartWindow &window, QWidget &) {
         QTest::mouseClick(window.symBox(), Qt::LeftButton);
         ASSERT_TRUE(window.body()->suggestionList()->isVisible()) << "a click opens the suggestions";
         chooseTimeframe(window, QStringLiteral("H1"));
     }},
    {"a side-menu action that closes the menu",
     [](ChartWindow &window, QWidget &) {
         installSideMenuSource([] {
             return std::vector<SideMenuEntry>{{0xE8B8, QStringLiteral("close"), [](auto close) { close(); }}};
         });
         QTest::mouseClick(window.header()->leftButton(), Qt::LeftButton);
         ASSERT_TRUE(window.body()->sideMenu()->isVisible());
         window.body()->sideMenu()->setFocus();
         window.body()->sideMenu()->activate(0);
         EXPECT_FALSE(window.body()->sideMenu()->isVisible());
         installSideMenuSource({});
     }},
    {"a page that hides with the focus inside",
     [](ChartWindow &, QWidget &host) {
         auto page = std::make_unique<QWidget>(&host);
         auto *field = new QLineEdit(page.get());
         page->show();
         field->setFocus();
         ASSERT_TRUE(field->hasFocus());
         page->hide();
     }},
    {"a page that returns the focus to its host",
     [](ChartWindow &, QWidget &host) {
         auto page = std::make_unique<QWidget>(&host);
         auto *field = new QLineEdit(page.get());
         returnFocusToHost(page.get());
         page->show();
         field->setFocus();
         page->hide();
     }},
};

} // namespace

// Each way back leaves the symbol box without the focus: no suggestions open, so the market depth
// stays in view and hovering moves the crosshair.
TEST_F(SuggestionTest, TheFocusComesBackToTheChartNotToTheSymbolBox) {
    for (const FocusCase &c : FOCUS_CASES) {
        appData.mSymHistory = {QStringLiteral("VIC"), QStringLiteral("FPT")};
        ChartWindow &window = open(WORLD, QStringLiteral("m1"), true);
        window.symbol()->mMarketDepth = {
            {QStringLiteral("1,000"), QStringLiteral("1.10"), QStringLiteral("1.11"), QStringLiteral("2,000")}};
        mHostActive(window);
        c.act(window, mHost);
        // The page regains the activation, as the platform hands it back when a popup or a
        // dialog goes.
        mHostActive(window);
        QCoreApplication::processEvents();
        window.refresh();
        EXPECT_FALSE(window.symBox()->hasFocus()) << c.what;
        EXPECT_FALSE(window.body()->suggestionList()->isVisible()) << c.what;
        EXPECT_TRUE(window.body()->depthTable()->isVisible()) << c.what;
        const QPoint over = window.body()->mapTo(&mHost, QPoint(120, 160));
        hoverAt(mHost.windowHandle(), over);
        EXPECT_EQ(window.state.mTapPoint, QPointF(120, 160)) << c.what;
        delete &window;
    }
}

// A new symbol ends the old update loop; the old one is unsubscribed later only when no other
// window shows it and the caller asks.
TEST_F(ChartWindowTest, SetSymbolRemembersTheOldSymbolToUnsubscribe) {
    struct Case {
        int windowsOnOld;
        bool unsubscribeOld;
        QString expected;
    };

    const std::vector<Case> cases{
        {1, true, QStringLiteral("1EUR-USD")},
        {2, true, QString()},
        {1, false, QString()},
    };
    for (const Case &c : cases) {
        std::vector<ChartWindow *> windows;
        for (int i = 0; i < c.windowsOnOld; ++i) {
            windows.push_back(&open(WORLD));
        }
        ChartWindow &window = *windows.front();
        auto loop = std::make_shared<StopHandle>();
        window.symbol()->mUpdaterScheduler = loop;
        symbolServices().loadData = nullptr; // the new symbol's load fails, so the name stays
        startDetached(window.setSymbol(WORLD2, c.unsubscribeOld), QStringLiteral("setSymbol"));
        EXPECT_TRUE(loop->isCompleted());
        EXPECT_EQ(window.mUnsubName, c.expected) << c.windowsOnOld << c.unsubscribeOld;
        EXPECT_EQ(window.symBox()->text(), WORLD2);
        for (ChartWindow *open : windows) {
            delete open;
        }
        installSymbolLoader();
    }
}

// A new timeframe reloads the series and shows the newest bars; the same code does nothing.
TEST_F(ChartWindowTest, SetTFSwitchesTheSeries) {
    ChartWindow &window = open(WORLD);
    window.symbol()->mDrawBarIdx = 10;
    window.setTF(QStringLiteral("m1"));
    EXPECT_EQ(window.symbol()->mDrawBarIdx, 10);
    window.setTF(QStringLiteral("m15"));
    EXPECT_EQ(window.getTimeframe(), 15);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.symbol()->mTnBars.empty(); }));
    EXPECT_EQ(window.symbol()->mTF, 15);
    EXPECT_EQ(window.symbol()->mDrawBarIdx, SHOW_LATEST);
}

// The home timer repaints an idle window only when what the last paint showed has expired: the name
// lines after fifteen ticks, or the offline glyph when the connection changes.
TEST_F(ChartWindowTest, TimedLookTellsWhenTheLastPaintIsOutOfDate) {
    ChartWindow &window = open(WORLD);
    window.body()->grab();
    EXPECT_EQ(window.timedLook(), window.mPaintedLook);
    EXPECT_TRUE(window.mPaintedLook.fullInfo) << "a window just opened shows its name lines";
    appData.mTick += 15;
    EXPECT_NE(window.timedLook(), window.mPaintedLook);
    window.body()->grab();
    EXPECT_EQ(window.timedLook(), window.mPaintedLook);
    EXPECT_FALSE(window.mPaintedLook.fullInfo);
    appData.mNetworking = false;
    EXPECT_NE(window.timedLook(), window.mPaintedLook);
    appData.mNetworking = true;
}

// While the history loads the wait text shows; then the update loop starts, and a second window on
// the symbol shares it.
TEST_F(ChartWindowTest, LoadingShowsTheWaitAndSharesOneUpdateLoopPerSymbol) {
    GatedLoader loader;
    ChartWindowSetting setting;
    setting.sym = WORLD;
    auto *first = new ChartWindow(setting, &mHost);
    mList.mWindows.emplace_back(first);
    first->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.mCalls == 1; }));
    EXPECT_TRUE(first->mLoading);
    EXPECT_EQ(first->mStatusText, text(u"msg", u"downloading_data"));
    EXPECT_TRUE(first->body()->waitColumn()->isVisible());
    loader.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->mLoading; }));
    EXPECT_TRUE(first->mStatusText.isEmpty());
    EXPECT_FALSE(first->body()->waitColumn()->isVisible());
    ASSERT_TRUE(first->symbol()->mUpdaterScheduler);

    auto *second = new ChartWindow(setting, &mHost);
    mList.mWindows.emplace_back(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->mLoading && !second->symbol()->mT1Bars.empty(); }));
    EXPECT_EQ(second->symbol()->mUpdaterScheduler, first->symbol()->mUpdaterScheduler);
}

// A window closed while its load is awaited is left alone when the load completes.
TEST_F(ChartWindowTest, AWindowClosedDuringItsLoadIsLeftAlone) {
    GatedLoader loader;
    ChartWindowSetting setting;
    setting.sym = WORLD;
    QPointer<ChartWindow> window = new ChartWindow(setting, &mHost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.mCalls == 1; }));
    window->closeChart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    loader.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.mCalls, 1);
}

// Whatever numbers a window's setting holds, its widget stays within a few screens: a frame as high
// as a number allows would have its rounded mask built row by row until memory ran out.
TEST_F(ChartWindowTest, AnyNumbersGiveAFrameOfAFewScreensAtMost) {
    struct Case {
        double x, y, width, height;
        QPoint at;
        QSize frame;
    };

    const auto max = static_cast<int>(MAX_WINDOW_EXTENT);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {12.6, 40.2, 640.9, 420.5, {12 - WINDOW_SHADOW, 40 - WINDOW_SHADOW}, {640, 420}},
        {100, 100, 500, 1e308, {100 - WINDOW_SHADOW, 100 - WINDOW_SHADOW}, {500, max}},
        {-1e308, 1e308, 1e308, -300, {-max - WINDOW_SHADOW, max - WINDOW_SHADOW}, {max, 0}},
        {nan, -inf, nan, inf, {-WINDOW_SHADOW, -max - WINDOW_SHADOW}, {0, max}},
    };
    ChartWindow &window = open(WORLD);
    const auto *frame = window.findChild<QWidget *>(QStringLiteral("frame"));
    ASSERT_NE(frame, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " " << c.width << " x " << c.height);
        window.setting.x = c.x;
        window.setting.y = c.y;
        window.setting.currentWidth = c.width;
        window.setting.currentHeight = c.height;
        window.applyGeometry();
        EXPECT_EQ(window.pos(), c.at);
        EXPECT_EQ(frame->size(), c.frame);
        EXPECT_LE(frame->mask().boundingRect().height(), max);
    }
}

// Hovering over an index places a forex window's crosshair 7 hours earlier.
TEST_F(ChartWindowTest, HoverSynchronisesTheCrosshairSevenHoursEarlierOnForex) {
    const QString index = QStringLiteral("VNINDEX");
    ASSERT_TRUE(writeHistory(mDir.path(), index, minutesOfDays(daysEndingAt(QDate::currentDate(), 3), false), false));
    ChartWindow &forex = open(WORLD, QStringLiteral("m15"));
    ChartWindow &chart = open(index);
    chart.setting.y = 450;
    chart.applyGeometry();
    const std::vector<Bar> &bars = chart.symbol()->getDrawBars();
    chart.symbol()->mDrawBarIdx = static_cast<int64_t>(bars.size()) - 100;
    forex.symbol()->mDrawBarIdx = 0;
    const QPoint over(60, 100); // ten bars right of the first drawn one
    hoverAt(mHost.windowHandle(), chart.body()->mapTo(&mHost, over));
    ASSERT_EQ(chart.state.mTapPoint, QPointF(over));
    const int64_t hovered = bars[bars.size() - 90].mDateTime;
    const int64_t expected = barStartTime(addMinutes(hovered, -7 * 60), 15);
    const std::vector<Bar> &fxBars = forex.symbol()->getDrawBars();
    const auto at = std::find_if(fxBars.begin(), fxBars.end(), [&](const Bar &b) { return b.mDateTime == expected; });
    ASSERT_NE(at, fxBars.end());
    const int64_t offset = (at - fxBars.begin()) - forex.symbol()->mDrawBarIdx;
    EXPECT_EQ(forex.state.mTapPoint, QPointF(offset * forex.getPixPerBar(), forex.setting.currentHeight - 2));
}

class ChartBodyPaintTest : public ChartWindowTest {
protected:
    static constexpr QRgb UP = 0xFF26A69A;
    static constexpr QRgb DOWN = 0xFFAB47BC;

    void SetUp() override {
        ChartWindowTest::SetUp();
        appData.mSymsName = {QStringLiteral("FPT"), QStringLiteral("VNM")}; // the painter waits for the list
        appData.setUpBarColor(UP);
        appData.setDownBarColor(DOWN);
    }

    void TearDown() override {
        appData.mSymsName.clear();
        appData.setUpBarColor(0xFFFFFFFF);
        appData.setDownBarColor(0xFF000000);
        ChartWindowTest::TearDown();
    }
};

// The body paints the loaded bars through the chart painter: candles of both bar colours lie in
// the price area, over many columns, not just the body's grey.
TEST_F(ChartBodyPaintTest, TheBodyPaintsTheLoadedCandles) {
    ChartWindow &window = open(WORLD, QStringLiteral("m15"));
    ASSERT_GT(window.symbol()->getDrawBars().size(), 100U);
    const QImage body = window.body()->grab().toImage().convertToFormat(QImage::Format_ARGB32);

    ASSERT_TRUE(appData.mWLabel.has_value());
    const int priceRight = body.width() - static_cast<int>(*appData.mWLabel);
    const int priceBottom = static_cast<int>(window.setting.hBarsRatio * body.height());
    std::set<int> upColumns;
    std::set<int> downColumns;
    for (int y = 0; y < priceBottom; ++y) {
        for (int x = 0; x < priceRight; ++x) {
            const QRgb pixel = body.pixel(x, y);
            if (pixel == UP) {
                upColumns.insert(x);
            } else if (pixel == DOWN) {
                downColumns.insert(x);
            }
        }
    }
    EXPECT_GE(upColumns.size(), 20U);
    EXPECT_GE(downColumns.size(), 20U);
}

// Pixels of the offline glyph's colour where the painter puts the glyph: the top right corner of
// the price area, left of the label column.
int offlineGlyphPixels(const QImage &body) {
    const int priceRight = body.width() - static_cast<int>(appData.mWLabel.value_or(0.0));
    const int glyphBox = 2 * chartPalette().mGlyphSize;
    int count = 0;
    for (int y = 0; y < glyphBox; ++y) {
        for (int x = std::max(0, priceRight - glyphBox); x < priceRight; ++x) {
            count += body.pixel(x, y) == chartPalette().mOffline ? 1 : 0;
        }
    }
    return count;
}

// The server orders a sign-out while the chart's kept images, made while connected, hold no glyph:
// the repaint when its dialog closes and the hovers that follow paint the offline glyph all the same.
TEST_F(ChartBodyPaintTest, TheServersSignOutOrderBringsTheOfflineGlyphOnHover) {
    ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--logout-after"), QStringLiteral("2"),
                              QStringLiteral("--live-interval-ms"), QStringLiteral("600000")}));
    appData.mServer = QStringLiteral("127.0.0.1:%1").arg(server.port());
    ChartWindow &window = open(WORLD, QStringLiteral("m15"));
    const auto grabBody = [&] { return window.body()->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    EXPECT_GT(offlineGlyphPixels(grabBody()), 20) << "offline before the sign-in";

    appData.mToken = QString::fromLatin1(signIn(server.port()));
    ASSERT_FALSE(appData.mToken.isEmpty());
    QCoro::waitFor(logIn());
    // Connected, and the history update answered: nothing more arrives until the order.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto &update = window.symbol()->mUpdaterScheduler;
        return appData.isConnected() && !appData.mBusyAuthenLogin && update && update->isCompleted();
    }));
    appData.mTick += 20; // past the grace after an opening, in which a sign-out order is ignored
    window.refresh();
    grabBody();
    EXPECT_EQ(offlineGlyphPixels(grabBody()), 0) << "connected: the kept images hold no glyph";
    ASSERT_TRUE(appData.isConnected()) << "the order came before the images were kept";

    ASSERT_TRUE(QTest::qWaitFor([] { return !appData.isConnected() && appData.mManualLogin; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_GT(offlineGlyphPixels(grabBody()), 20) << "the repaint as the dialog closes";
    hoverAt(mHost.windowHandle(), window.body()->mapTo(&mHost, QPoint(100, 150)));
    ASSERT_EQ(window.state.mTapPoint, QPointF(100, 150));
    EXPECT_GT(offlineGlyphPixels(grabBody()), 20) << "a hover";

    logOut();
    appData.mToken.clear();
    appData.mManualLogin = false;
}
