// The symbol browser's catalogue over a small symbol list (each category's rule, warrants in
// their order, the stocks by letter), and the browser and watchlist pages offscreen: sections that
// open and close, a pick that switches the topmost chart window and closes the page, a swipe that
// removes a watchlist entry and stores the list.

#include "analysis/chartpalette.h"
#include "analysis/indicatorpainting.h"
#include "chart/symbolformations.h"
#include "chart/syminfopage.h"
#include "chart/syminfostate.h"
#include "chart/taprow.h"
#include "chart/watchlistpage.h"
#include "chartwindowfixture.h"
#include "core/barfile.h"
#include "core/searchtext.h"
#include "core/symbolservices.h"
#include "livechannel.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyleHints>

#include <gtest/gtest.h>

namespace {

struct CategoryCase {
    QString name;
    std::optional<SymCategory> category;
};

const QByteArray SYMINFO = "AAA,An Phat Plastic,x,HOSE,y\n"
                           "ACB,Asia Commercial Bank,x,HOSE,y\n"
                           "FPT,FPT Corp,x,HOSE,y\n"
                           "ABC,Short line,x\n"
                           "IDI,IDI Corp,x,HNX,y\n"
                           "VNM,Vinamilk, Vietnam Dairy,x,HOSE,y\n"
                           "HPG,Tập đoàn Hòa Phát,x,HOSE,y\n"
                           "DXG,Đất Xanh,x,HOSE,y\n";

const QStringList VN_NAMES{QStringLiteral("VN30F2501"), QStringLiteral("VNIndex"),  QStringLiteral("CFPT2403"),
                           QStringLiteral("CFPT2501"),  QStringLiteral("CACB2402"), QStringLiteral("CFPTABCD"),
                           QStringLiteral("FUEVFVND"),  QStringLiteral("FPT"),      QStringLiteral("VNXAll"),
                           QStringLiteral("E1VFVN30")};
const QStringList WORLD_NAMES{QStringLiteral("GER40"),   QStringLiteral("AAPL.us"), QStringLiteral("BTC-USD"),
                              QStringLiteral("EUR-USD"), QStringLiteral("XAU-USD"), QStringLiteral("Bund"),
                              QStringLiteral("EUR")};

SymInfoState loaded() {
    QByteArray bytes = SYMINFO;
    QBuffer file(&bytes);
    SymInfoState state;
    EXPECT_TRUE(state.load(file, VN_NAMES, WORLD_NAMES));
    return state;
}

template <typename Row = TapRow>
Row *findRow(QWidget &page, const QString &name) {
    return page.findChild<Row *>(name);
}

void tap(QWidget *row) {
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    QCoreApplication::processEvents(); // the page rebuilds after the tapped row's event
}

} // namespace

// Every world rule in its order: the two-digit ending wins over everything, crypto before forex,
// "-" with XAU is a commodity; names under four characters are left out.
TEST(SymCategoryTest, WorldNamesLandInTheirFirstMatchingCategory) {
    const std::vector<CategoryCase> cases{
        {QStringLiteral("GER40"), SymCategory::WorldIndexDeriv},
        {QStringLiteral("BTC-USD.us11"), SymCategory::WorldIndexDeriv},
        {QStringLiteral("EuropeEquities"), SymCategory::WorldIndexDeriv},
        {QStringLiteral("EMBasket"), SymCategory::WorldIndexDeriv},
        {QStringLiteral("AAPL.us"), SymCategory::UsStocks},
        {QStringLiteral("US.TECH"), SymCategory::UsStocks},
        {QStringLiteral("FAANG"), SymCategory::UsStocks},
        {QStringLiteral("VOLX"), SymCategory::UsStocks},
        {QStringLiteral("BARC.uk"), SymCategory::UkStocks},
        {QStringLiteral("SAP.de"), SymCategory::DeStocks},
        {QStringLiteral("AIR.fr"), SymCategory::FrStocks},
        {QStringLiteral("0700.hk"), SymCategory::HkStocks},
        {QStringLiteral("CHN.Tech"), SymCategory::HkStocks},
        {QStringLiteral("ATMX"), SymCategory::HkStocks},
        {QStringLiteral("Bund"), SymCategory::Treasury},
        {QStringLiteral("BTC-USD"), SymCategory::Crypto},
        {QStringLiteral("CryptoIndex"), SymCategory::Crypto},
        {QStringLiteral("EUR-USD"), SymCategory::Forex},
        {QStringLiteral("DOLLARIDX"), SymCategory::Forex},
        {QStringLiteral("JPYBasket"), SymCategory::Forex},
        {QStringLiteral("XAU-USD"), SymCategory::Commodities},
        {QStringLiteral("XAG-EUR"), SymCategory::Commodities},
        {QStringLiteral("Brent"), SymCategory::Commodities},
        {QStringLiteral("EUR"), std::nullopt},
    };
    for (const CategoryCase &c : cases) {
        EXPECT_EQ(worldCategory(c.name), c.category) << c.name.toStdString();
    }
}

// Indices and futures first, then eight-character warrants with a numeric series; short names
// and "VNXAll" are left to the info file.
TEST(SymCategoryTest, VietnameseNamesLandInTheirCategory) {
    const std::vector<CategoryCase> cases{
        {QStringLiteral("VNIndex"), SymCategory::VnIndexDeriv},
        {QStringLiteral("VN30F2501"), SymCategory::VnIndexDeriv},
        {QStringLiteral("CFPT2403"), SymCategory::Warrants},
        {QStringLiteral("CFPTABCD"), SymCategory::Etfs},
        {QStringLiteral("CFPT240"), SymCategory::Etfs},
        {QStringLiteral("FUEVFVND"), SymCategory::Etfs},
        {QStringLiteral("FPT"), std::nullopt},
        {QStringLiteral("VNXAll"), std::nullopt},
    };
    for (const CategoryCase &c : cases) {
        EXPECT_EQ(vnCategory(c.name), c.category) << c.name.toStdString();
    }
}

// Warrants by underlying, the newest series first; the underlyings in their first appearance.
TEST(SymCategoryTest, WarrantsSortByUnderlyingThenNewestSeries) {
    const QStringList sorted = sortedWarrants({QStringLiteral("CFPT2403"), QStringLiteral("CACB2402"),
                                               QStringLiteral("CFPT2501"), QStringLiteral("CACB2410")});
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("CACB2410"), QStringLiteral("CACB2402"), QStringLiteral("CFPT2501"),
                                   QStringLiteral("CFPT2403")}));
    EXPECT_EQ(warrantBases(sorted), (QStringList{QStringLiteral("ACB"), QStringLiteral("FPT")}));
}

// The lists of a small catalogue: info lines of four or more fields are stocks (a description
// with a comma keeps its detail field), world and Vietnamese names in their sections.
TEST(SymInfoStateTest, TheCatalogueFillsEverySectionFromTheFileAndTheLists) {
    const SymInfoState state = loaded();
    EXPECT_EQ(state.names(SymCategory::VnStocks),
              (QStringList{QStringLiteral("AAA"), QStringLiteral("ACB"), QStringLiteral("FPT"), QStringLiteral("IDI"),
                           QStringLiteral("VNM"), QStringLiteral("HPG"), QStringLiteral("DXG")}));
    ASSERT_EQ(state.mVnStocks.size(), 7U);
    EXPECT_EQ(state.mVnStocks.at(4).longName, QStringLiteral("Vinamilk Vietnam Dairy"));
    EXPECT_EQ(state.mVnStocks.at(4).detail, QStringLiteral("HOSE"));
    EXPECT_EQ(state.names(SymCategory::VnIndexDeriv),
              (QStringList{QStringLiteral("VN30F2501"), QStringLiteral("VNIndex")}));
    EXPECT_EQ(state.names(SymCategory::Warrants),
              (QStringList{QStringLiteral("CACB2402"), QStringLiteral("CFPT2501"), QStringLiteral("CFPT2403")}));
    EXPECT_EQ(state.names(SymCategory::Etfs),
              (QStringList{QStringLiteral("CFPTABCD"), QStringLiteral("FUEVFVND"), QStringLiteral("E1VFVN30")}));
    EXPECT_EQ(state.names(SymCategory::WorldIndexDeriv), QStringList{QStringLiteral("GER40")});
    EXPECT_EQ(state.names(SymCategory::UsStocks), QStringList{QStringLiteral("AAPL.us")});
    EXPECT_EQ(state.names(SymCategory::Crypto), QStringList{QStringLiteral("BTC-USD")});
    EXPECT_EQ(state.names(SymCategory::Forex), QStringList{QStringLiteral("EUR-USD")});
    EXPECT_EQ(state.names(SymCategory::Commodities), QStringList{QStringLiteral("XAU-USD")});
    EXPECT_EQ(state.names(SymCategory::Treasury), QStringList{QStringLiteral("Bund")});
    EXPECT_TRUE(state.names(SymCategory::UkStocks).isEmpty());
    EXPECT_EQ(state.warrantsOf(QStringLiteral("FPT")),
              (QStringList{QStringLiteral("CFPT2501"), QStringLiteral("CFPT2403")}));
}

// The stocks are one list by name, indexed by the initial letters they have ("I" among them).
TEST(SymInfoStateTest, StocksAreOneListByNameIndexedByTheirLetters) {
    const SymInfoState state = loaded();
    QStringList names;
    for (const StockEntry &stock : state.stocksMatching(QString())) {
        names << stock.name;
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("AAA"), QStringLiteral("ACB"), QStringLiteral("DXG"), QStringLiteral("FPT"),
                           QStringLiteral("HPG"), QStringLiteral("IDI"), QStringLiteral("VNM")}));
    EXPECT_EQ(initialLetters(state.stocksMatching(QString())), (QList<QChar>{u'A', u'D', u'F', u'H', u'I', u'V'}));
}

struct SearchCase {
    QString typed;
    QStringList matches; // every section's matches, in page order
    std::optional<QString> opened;
};

// The search ignores case and the marks of Vietnamese letters, "đ" included, in names and long
// names alike; a name typed in full opens that name before the ones containing it.
TEST(SymInfoStateTest, TheSearchFindsNamesAndLongNamesWithOrWithoutDiacritics) {
    const SymInfoState state = loaded();
    const std::vector<SearchCase> cases{
        {QStringLiteral("vinamilk"), {QStringLiteral("VNM")}, QStringLiteral("VNM")},
        {QStringLiteral("VINAMILK "), {QStringLiteral("VNM")}, QStringLiteral("VNM")},
        {QStringLiteral("hoa phat"), {QStringLiteral("HPG")}, QStringLiteral("HPG")},
        {QStringLiteral("Hòa Phát"), {QStringLiteral("HPG")}, QStringLiteral("HPG")},
        {QStringLiteral("tap doan"), {QStringLiteral("HPG")}, QStringLiteral("HPG")},
        {QStringLiteral("dat xanh"), {QStringLiteral("DXG")}, QStringLiteral("DXG")},
        {QStringLiteral("ĐẤT"), {QStringLiteral("DXG")}, QStringLiteral("DXG")},
        {QStringLiteral("usd"),
         {QStringLiteral("EUR-USD"), QStringLiteral("BTC-USD"), QStringLiteral("XAU-USD")},
         QStringLiteral("EUR-USD")},
        {QStringLiteral("fpt"),
         {QStringLiteral("CFPT2501"), QStringLiteral("CFPT2403"), QStringLiteral("CFPTABCD"), QStringLiteral("FPT")},
         QStringLiteral("FPT")},
        {QStringLiteral("zzz"), {}, std::nullopt},
    };
    for (const SearchCase &c : cases) {
        const QString folded = searchFolded(c.typed);
        QStringList matches;
        for (int i = 0; i < SYM_CATEGORIES; ++i) {
            matches << state.matching(static_cast<SymCategory>(i), folded);
        }
        EXPECT_EQ(matches, c.matches) << c.typed.toStdString();
        EXPECT_EQ(state.firstMatch(folded), c.opened) << c.typed.toStdString();
    }
    EXPECT_EQ(state.firstMatch(QString()), std::nullopt) << "an empty search opens nothing";
}

// An unreadable info file ends the load: no section at all.
TEST(SymInfoStateTest, AnUnreadableInfoFileLeavesEverySectionEmpty) {
    QFile missing(QStringLiteral("no/such/folder/syminfo"));
    SymInfoState state;
    EXPECT_FALSE(state.load(missing, VN_NAMES, WORLD_NAMES));
    for (int i = 0; i < SYM_CATEGORIES; ++i) {
        EXPECT_TRUE(state.names(static_cast<SymCategory>(i)).isEmpty()) << i;
    }
}

class SymbolPagesTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        QFile file(QDir(mDir.path()).filePath(QStringLiteral("syminfo")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SYMINFO);
        file.close();
        appData.mSymsName = VN_NAMES;
        appData.mFxSymsName = {WORLD, WORLD2, QStringLiteral("GER40")};
        appData.mSymInfoView = SymInfoView{};
        appData.mWatchList.clear();
    }

    void TearDown() override {
        installFormationsReader({});
        appData.mSymsName.clear();
        appData.mWatchList.clear();
        ChartWindowTest::TearDown();
    }
};

// Sections start collapsed, showing only their captions; a tap opens one, and the flag outlives
// the page: the next page opens with it open.
TEST_F(SymbolPagesTest, SectionsOpenOnATapAndStayOpenAcrossPages) {
    auto *page = new SymInfo(&mHost);
    ASSERT_NE(findRow(*page, QStringLiteral("caption_forex")), nullptr);
    EXPECT_EQ(findRow(*page, QStringLiteral("caption_uk_stock")), nullptr) << "an empty section is not shown";
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_EUR-USD")), nullptr);
    tap(findRow(*page, QStringLiteral("caption_forex")));
    EXPECT_NE(findRow(*page, QStringLiteral("pick_EUR-USD")), nullptr);
    EXPECT_NE(findRow(*page, QStringLiteral("pick_GBP-USD")), nullptr);
    page->close();
    auto *again = new SymInfo(&mHost);
    EXPECT_NE(findRow(*again, QStringLiteral("pick_EUR-USD")), nullptr);
    EXPECT_EQ(findRow(*again, QStringLiteral("pick_GER40")), nullptr);
    again->close();
}

// A warrant underlying opens its warrants, a second tap closes them again; the stocks stand in one
// list under an index of their letters.
TEST_F(SymbolPagesTest, UnderlyingsOpenTheirWarrantsAndStocksFormOneList) {
    appData.mSymInfoView.mCollapsed.fill(false);
    auto *page = new SymInfo(&mHost);
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_CFPT2501")), nullptr);
    tap(findRow(*page, QStringLiteral("base_FPT")));
    EXPECT_NE(findRow(*page, QStringLiteral("pick_CFPT2501")), nullptr);
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_CACB2402")), nullptr);
    tap(findRow(*page, QStringLiteral("base_FPT")));
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_CFPT2501")), nullptr);
    for (const char *name : {"pick_AAA", "pick_DXG", "pick_IDI", "pick_VNM", "index_A", "index_I", "index_V"}) {
        EXPECT_NE(page->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("index_B")), nullptr) << "no stock starts with B";
    page->close();
}

// Typing filters every section, collapsed ones too, by name and long name; Enter opens the first
// match in the topmost window and closes the page.
TEST_F(SymbolPagesTest, TypingFiltersTheSectionsAndEnterOpensTheFirstMatch) {
    ChartWindow &top = open(WORLD);
    QPointer<SymInfo> page = new SymInfo(&mHost);
    QTest::keyClicks(page->searchField(), QStringLiteral("hoa phat"));
    EXPECT_NE(findRow(*page, QStringLiteral("pick_HPG")), nullptr);
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_VNM")), nullptr);
    EXPECT_EQ(findRow(*page, QStringLiteral("caption_forex")), nullptr) << "a section without matches hides";
    page->searchField()->clear();
    QTest::keyClicks(page->searchField(), QStringLiteral("gbp"));
    EXPECT_NE(findRow(*page, QStringLiteral("pick_GBP-USD")), nullptr);
    EXPECT_EQ(findRow(*page, QStringLiteral("pick_EUR-USD")), nullptr);
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    EXPECT_EQ(top.symBox()->text(), WORLD2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "the page closed";
}

namespace {

// The texts of a row's labels.
QStringList rowTexts(QWidget &page, const QString &name) {
    QStringList texts;
    if (auto *row = page.findChild<TapRow *>(name)) {
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            texts << label->text();
        }
    }
    return texts;
}

void writeMinutes(const QString &dir, const QString &name, const std::vector<Bar> &bars) {
    QFile file(QDir(dir).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(serialize(bars));
}

} // namespace

// A stock with its history on disk shows its last price and its change against the session
// before; one without a history keeps its exchange at the right.
TEST_F(SymbolPagesTest, BrowserRowsShowTheStoredLastPriceAndChange) {
    writeMinutes(mDir.path(), QStringLiteral("VNM"),
                 {Bar(20240607, 144500, 10.0, 10.1, 9.9, 10.0, 20), Bar(20240610, 90000, 10.4, 10.6, 10.3, 10.5, 30)});
    appData.mSymInfoView.mCollapsed.fill(false);
    auto *page = new SymInfo(&mHost);
    EXPECT_TRUE(rowTexts(*page, QStringLiteral("pick_VNM")).contains(QStringLiteral("10.5  +0.5 (+5.00%)")))
        << rowTexts(*page, QStringLiteral("pick_VNM")).join(u'|').toStdString();
    EXPECT_TRUE(rowTexts(*page, QStringLiteral("pick_ACB")).contains(QStringLiteral("HOSE")));
    page->close();
}

// A pick shows the symbol in the topmost window only, and the page closes.
TEST_F(SymbolPagesTest, APickInTheBrowserSwitchesTheTopWindowAndClosesThePage) {
    ChartWindow &below = open(WORLD);
    ChartWindow &top = open(WORLD);
    appData.mSymInfoView.mCollapsed.fill(false);
    QPointer<SymInfo> page = new SymInfo(&mHost);
    tap(findRow(*page, QStringLiteral("pick_GBP-USD")));
    EXPECT_EQ(top.symBox()->text(), WORLD2);
    EXPECT_EQ(below.symBox()->text(), WORLD);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "the page closed";
}

// Rows: the two hints, then each entry with the dashboard's formations (a warning icon when there
// are some), the forex note for a world symbol, and a dash while no dashboard is installed.
TEST_F(SymbolPagesTest, WatchlistRowsShowTheDashboardValuesOrADash) {
    appData.mWatchList = {QStringLiteral("FPT"), WORLD};
    auto *page = new WatchList(&mHost);
    const auto subtitleOf = [page](const QString &name) {
        return rowTexts(*page, QStringLiteral("watch_") + name).join(u'|');
    };
    EXPECT_TRUE(subtitleOf(QStringLiteral("FPT")).contains(QStringLiteral("FPT Corp\n") + QString::fromUtf8(NO_VALUE)))
        << "the short name, then the formations";
    EXPECT_TRUE(subtitleOf(WORLD).contains(text(u"msg", u"no_fx_alert")));
    page->close();
    installFormationsReader([](const QString &name) -> std::optional<QString> {
        return name == QLatin1String("FPT") ? QStringLiteral("Hammer (D1)") : QString();
    });
    auto *filled = new WatchList(&mHost);
    const QStringList texts = rowTexts(*filled, QStringLiteral("watch_FPT"));
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("Hammer (D1)")));
    EXPECT_TRUE(texts.contains(QString::fromUcs4(U"\uE002", 1))) << "the warning icon";
    filled->close();
}

// Each row carries its short name and its quote: a window's symbol live, with its change in the
// palette's colour, flashing when a live bar moves it; a symbol nothing keeps live says so.
TEST_F(SymbolPagesTest, WatchlistRowsShowLiveQuotesAndSayNotLive) {
    LiveChannel live;
    ChartWindow &window = open(WORLD);
    writeMinutes(mDir.path(), QStringLiteral("VNM"),
                 {Bar(20240607, 144500, 10.0, 10.1, 9.9, 10.0, 20), Bar(20240610, 90000, 10.4, 10.6, 10.3, 10.5, 30)});
    appData.mWatchList = {WORLD, QStringLiteral("VNM")};
    auto *page = new WatchList(&mHost);
    const auto trailing = [page](const QString &name) {
        return page->findChild<TapRow *>(QStringLiteral("watch_") + name)
            ->findChild<QLabel *>(QStringLiteral("trailing"));
    };
    EXPECT_TRUE(
        rowTexts(*page, QStringLiteral("watch_VNM")).join(u'|').contains(QStringLiteral("Vinamilk Vietnam Dairy")));
    EXPECT_EQ(trailing(QStringLiteral("VNM"))->text(), QStringLiteral("10.5\n") + text(u"msg", u"not_live"));
    EXPECT_FALSE(trailing(WORLD)->text().contains(text(u"msg", u"not_live")));
    EXPECT_FALSE(trailing(WORLD)->autoFillBackground());

    Symbol &symbol = *window.symbol();
    Bar rising = symbol.mT1Bars.back();
    rising.mClose *= 1.05;
    rising.mVol += 5; // a forming minute only grows
    rising.mHigh = rising.mClose;
    symbol.addBars(std::vector<Bar>{rising}, false);
    const QString before = trailing(WORLD)->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trailing(WORLD)->text() != before; }, WatchQuotes::TICK_MS * 8));
    EXPECT_TRUE(trailing(WORLD)->text().startsWith(formatLabel(rising.mClose)));
    EXPECT_TRUE(trailing(WORLD)->autoFillBackground()) << "the new price flashes";
    EXPECT_EQ(trailing(WORLD)->palette().color(QPalette::WindowText), QColor::fromRgba(chartPalette().mPriceUp));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !trailing(WORLD)->autoFillBackground(); })) << "briefly";
    page->close();
}

// A swipe removes the entry and stores the list; a tap on a symbol some window shows only closes
// the page, on another one switches the topmost window.
TEST_F(SymbolPagesTest, WatchlistSwipeRemovesAndTapPicks) {
    ChartWindow &top = open(WORLD);
    appData.mWatchList = {QStringLiteral("FPT"), WORLD, WORLD2};
    int writes = 0;
    symbolServices().writeSettings = [&writes] { ++writes; };
    QPointer<WatchList> page = new WatchList(&mHost);
    TapRow *row = findRow(*page, QStringLiteral("watch_FPT"));
    ASSERT_NE(row, nullptr);
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(row, QPoint(row->width() / 2, 12));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(row->width() - 5, 12));
    EXPECT_EQ(appData.mWatchList.size(), 3) << "the row slides out and folds up first";
    EXPECT_TRUE(QTest::qWaitFor([] { return appData.mWatchList.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(appData.mWatchList, (QStringList{WORLD, WORLD2}));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(findRow(*page, QStringLiteral("watch_FPT")), nullptr);
    tap(findRow(*page, QStringLiteral("watch_") + WORLD));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(top.symBox()->text(), WORLD);
    QPointer<WatchList> second = new WatchList(&mHost);
    tap(findRow(*second, QStringLiteral("watch_") + WORLD2));
    EXPECT_EQ(top.symBox()->text(), WORLD2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

namespace {

// The menu a press held still opens, or none.
QPointer<QMenu> heldMenu(ChartWindow &window, bool moving) {
    QWidget *body = window.body();
    const QPoint at(200, 120);
    QTest::mousePress(body, Qt::LeftButton, {}, at);
    if (moving) {
        QTest::mouseMove(body, at + QPoint(40, 0));
    }
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
    QPointer<QMenu> menu;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QMenu *>(widget); found != nullptr && found->isVisible()) {
            menu = found;
        }
    }
    QTest::mouseRelease(body, Qt::LeftButton, {}, moving ? at + QPoint(40, 0) : at);
    return menu;
}

QAction *watchlistEntry(const QMenu &menu) {
    for (QAction *action : menu.actions()) {
        if (action->data() == QStringLiteral("watchlist")) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// A press held still on the chart opens the long-press menu as a touch screen's long press does,
// and its release sets no crosshair; a press that pans opens nothing. The entry adds the symbol
// to the watchlist and stores it, and then offers to remove it.
TEST_F(SymbolPagesTest, APressHeldStillOpensTheWatchlistMenu) {
    ChartWindow &window = open(WORLD);
    int writes = 0;
    symbolServices().writeSettings = [&writes] { ++writes; };
    EXPECT_EQ(heldMenu(window, true), nullptr);

    window.state.mTapPoint = QPointF();
    QPointer<QMenu> menu = heldMenu(window, false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(window.state.mTapPoint, QPointF()) << "the release after the menu is no tap";
    ASSERT_NE(watchlistEntry(*menu), nullptr);
    EXPECT_TRUE(watchlistEntry(*menu)->text().contains(text(u"msg", u"add_watch")));
    watchlistEntry(*menu)->trigger();
    menu->close();
    EXPECT_EQ(appData.mWatchList, QStringList{WORLD});
    EXPECT_EQ(writes, 1);

    menu = heldMenu(window, false);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(watchlistEntry(*menu), nullptr);
    EXPECT_TRUE(watchlistEntry(*menu)->text().contains(text(u"msg", u"remove_watch")));
    menu->close();
}
