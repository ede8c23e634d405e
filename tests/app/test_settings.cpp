// Settings across a restart in a real settings file and app folder, stored layouts that are
// damaged, the first-run copy, the symbol lists, and the home timer's rules over ticks.

#include "../core/historyfiles.h"
#include "../logcapture.h"
#include "analysis/indicator.h"
#include "analysis/indicatorfactory.h"
#include "app/myhomepage.h"
#include "app/settings.h"
#include "app/symbollists.h"
#include "appfolderfixture.h"
#include "chart/apptheme.h"
#include "chart/chartbody.h"
#include "chart/chartsession.h"
#include "chart/chartwindow.h"
#include "chart/mdicontroller.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/barfile.h"
#include "core/symbol.h"
#include "core/symbolfile.h"
#include "core/symbolservices.h"
#include "core/syminfo.h"
#include "net/symbolloader.h"
#include "platform/formfactor.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Runs the readSettings coroutine to completion in place and returns the windows it read. Several
// tests call it only for what reading leaves in appData, such as the watchlist or colours.
std::vector<ChartWindowSetting> readBack() {
    return QCoro::waitFor(readSettings());
}

// Builds the stored text of one window from a symbol, a timeframe and an x position, so damaged
// layouts can mix sound entries with broken ones.
QString windowText(const QString &sym, const QString &tf, double x) {
    ChartWindowSetting setting;
    setting.sym = sym;
    setting.tf = tf;
    setting.x = x;
    return getChartSetting(setting, {});
}

// Each test gets a fresh app folder from AppFolderTest. Symbol history and token are cleared
// before each test, and history again after it with the Desktop form factor restored, so no test
// inherits another's state.
class SettingsTest : public AppFolderTest {
protected:
    void SetUp() override {
        AppFolderTest::SetUp();
        appData.mSymHistory.clear();
        appData.mToken.clear();
    }

    void TearDown() override {
        setFormFactor(FormFactor::Desktop);
        appData.mSymHistory.clear();
        AppFolderTest::TearDown();
    }

    // Plants raw text under chartWindows in the folder's settings.ini, bypassing writeSettings, so
    // a test can store any layout, damaged ones included, for readSettings to face.
    void storeWindows(const QString &text) {
        QSettings store(mDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        store.setValue(QStringLiteral("chartWindows"), text);
    }
};

TEST_F(SettingsTest, WindowsComeBackAfterARestartInTheirOrderWithGeometryAndIndicators) {
    QStringList saved;
    {
        // The manager lives only in this scope, so its windows are gone before the settings are
        // read back, as after a restart.
        MdiController manager(&mHost, [](bool) {});
        ChartWindowSetting master;
        master.sym = QStringLiteral("VN30F1M");
        master.isMaster = true;
        ChartWindow *first = manager.addWindow(master);
        ChartWindowSetting second;
        second.sym = QStringLiteral("FPT");
        second.tf = QStringLiteral("m15");
        ChartWindow *other = manager.addWindow(second);
        other->onMove(130, 70); // a user's drag
        first->onMove(5, 5);    // the master raised above it
        ASSERT_FALSE(first->symbol()->mIndicators.empty());
        auto *indicator = dynamic_cast<Indicator *>(first->symbol()->mIndicators.front().get());
        ASSERT_NE(indicator, nullptr);
        // Flipping the first indicator's enabled state gives the saved texts a non-default value,
        // which the final comparison then checks survives the round trip.
        indicator->enable(!indicator->mEnabled);
        appData.mToSaveSetting = true;
        // writeSettings writes only while mToSaveSetting is set and clears it on success, so the
        // flag is raised first and checked afterwards.
        ASSERT_TRUE(writeSettings());
        EXPECT_FALSE(appData.mToSaveSetting);
        // The texts are taken while the windows still exist, to compare against those of the
        // rebuilt windows.
        saved = manager.settingTexts();
    }
    const std::vector<ChartWindowSetting> restored = readBack();
    ASSERT_EQ(restored.size(), 2U);
    EXPECT_EQ(restored[0].sym, QStringLiteral("FPT")) << "the z-order is the stored order";
    EXPECT_EQ(restored[0].tf, QStringLiteral("m15"));
    EXPECT_EQ(restored[0].x, 130);
    EXPECT_EQ(restored[0].y, 70);
    EXPECT_TRUE(restored[1].isMaster);
    // Windows are added in the restored order, so a wrong z-order would also show as different
    // setting texts.
    MdiController again(&mHost, [](bool) {});
    for (const ChartWindowSetting &setting : restored) {
        again.addWindow(setting);
    }
    EXPECT_EQ(again.settingTexts(), saved) << "the restored windows save to the same texts, indicators included";
}

// A window scrolled back to older bars opens there again after a restart, a live one at the newest
// bars: the first drawn bar goes through the stored settings and the history is loaded afresh.
TEST_F(SettingsTest, AWindowReopensAtItsStoredFirstBarOrLive) {
    const QString name = QStringLiteral("EUR-USD");
    appData.mFxSymsName = {name};
    appData.mSymsName = {name};
    // The history file holds three days of minute bars ending today, so m1 has enough bars to pan
    // 200 back.
    installSymbolLoader();
    ASSERT_TRUE(
        writeHistory(appData.mAppDocDir, name, minutesOfDays(daysEndingAt(QDate::currentDate(), 3), true), true));
    // The host is shown so that grabbing a window body actually paints it.
    mHost.show();
    const auto loaded = [](ChartWindow &window) {
        // A window counts as loaded once its load flag is down and its minute bars exist; only
        // then are the first drawn bar and live state meaningful.
        return QTest::qWaitFor([&window] { return !window.mLoading && !window.symbol()->mT1Bars.empty(); });
    };
    // The first drawn bar's time as the window's next paint shows it, and whether it follows new bars.
    const auto shown = [](ChartWindow &window) {
        // grab forces a paint, so getDrawBars and mDrawBarIdx are those of a drawn frame and not
        // of an earlier one.
        window.body()->grab();
        const Symbol &symbol = *window.symbol();
        return std::make_pair(symbol.getDrawBars().at(static_cast<size_t>(symbol.mDrawBarIdx)).mDateTime, symbol.mLive);
    };
    // Pass 0 leaves the window live at the newest bars; pass 200 pans back so it is no longer
    // live.
    for (const int64_t panned : {int64_t{0}, int64_t{200}}) {
        std::pair<int64_t, bool> before;
        {
            MdiController manager(&mHost, [](bool) {});
            ChartWindowSetting setting;
            setting.sym = name;
            setting.tf = QStringLiteral("m1");
            ChartWindow &window = *manager.addWindow(setting);
            ASSERT_TRUE(loaded(window));
            // A first paint before panning, so the pan starts from a drawn position.
            shown(window);
            window.session().pan(panned);
            before = shown(window);
            EXPECT_EQ(before.second, panned == 0) << panned;
            appData.mToSaveSetting = true;
            ASSERT_TRUE(writeSettings());
        }
        const std::vector<ChartWindowSetting> restored = readBack();
        ASSERT_EQ(restored.size(), 1U);
        // A live window stores firstBarTime 0; a panned one stores the time of its first drawn
        // bar.
        EXPECT_EQ(restored[0].firstBarTime, before.second ? 0 : before.first) << panned;
        MdiController again(&mHost, [](bool) {});
        ChartWindow &window = *again.addWindow(restored[0]);
        ASSERT_TRUE(loaded(window));
        EXPECT_EQ(shown(window), before) << "panned by " << panned;
    }
    // The loader and symbol names installed for this test are reset so later tests do not load
    // through them.
    symbolServices().loadData = {};
    symbolServices().getSymInfo = {};
    appData.mFxSymsName.clear();
    appData.mSymsName.clear();
}

TEST_F(SettingsTest, ADamagedLayoutCostsOnlyItsBrokenEntries) {
    struct Case {
        QString stored;
        QStringList symbols;
        std::string log;
    };

    const QString fpt = windowText(QStringLiteral("FPT"), QStringLiteral("H1"), 10);
    const QString vnm = windowText(QStringLiteral("VNM"), QStringLiteral("D1"), 20);
    // Builds a JSON object keyed "0", "1", ... with each value pasted in raw, so a value may be a
    // quoted text or a bare number such as 42.
    const auto object = [](const QStringList &values) {
        QStringList parts;
        for (qsizetype i = 0; i < values.size(); ++i) {
            parts << QStringLiteral("\"%1\":%2").arg(i).arg(values[i]);
        }
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    };
    // Turns a text into a JSON string literal with nlohmann, so a window text nested inside the
    // layout is escaped correctly.
    const auto quoted = [](const QString &text) {
        return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
    };
    // Unparsable text or an array loses the whole layout and gives the single default VN30F1M
    // window. Otherwise only the broken entries go: a number, an entry without a symbol, a path, a
    // log or suffixed file name, or a million-character name. That last one is logged by its
    // length.
    const std::vector<Case> cases{
        {QStringLiteral("{\"0\":"), {QStringLiteral("VN30F1M")}, "is not a JSON object"},
        {QStringLiteral("[1,2]"), {QStringLiteral("VN30F1M")}, "is not a JSON object"},
        {object({quoted(fpt), QStringLiteral("42"), quoted(vnm)}),
         {QStringLiteral("FPT"), QStringLiteral("VNM")},
         "window \"1\" is not a text"},
        {object({quoted(fpt), quoted(QStringLiteral("{\"tf\":\"H7\"}")), quoted(vnm)}),
         {QStringLiteral("FPT"), QStringLiteral("VNM")},
         "window \"1\" skipped"},
        {object({quoted(windowText(QStringLiteral("../etc"), QStringLiteral("D1"), 0)), quoted(vnm)}),
         {QStringLiteral("VNM")},
         "names no symbol file"},
        {object({quoted(windowText(QStringLiteral("tessaro.log"), QStringLiteral("D1"), 0)), quoted(vnm)}),
         {QStringLiteral("VNM")},
         "names no symbol file (\"tessaro.log\")"},
        {object({quoted(fpt), quoted(windowText(QStringLiteral("VNM.m15"), QStringLiteral("D1"), 0))}),
         {QStringLiteral("FPT")},
         "names no symbol file (\"VNM.m15\")"},
        {object({quoted(windowText(QString(1000000, u'A'), QStringLiteral("D1"), 0)), quoted(fpt)}),
         {QStringLiteral("FPT")},
         "(1000000 characters)"},
    };
    for (const Case &c : cases) {
        storeWindows(c.stored);
        LogCapture log;
        const std::vector<ChartWindowSetting> windows = readBack();
        QStringList symbols;
        for (const ChartWindowSetting &window : windows) {
            symbols << window.sym;
        }
        // The stored text is cut to 200 characters in the message, as one case is over a million
        // long.
        EXPECT_EQ(symbols, c.symbols) << c.stored.left(200).toStdString();
        EXPECT_TRUE(log.contains(c.log)) << log.text().substr(0, 2000);
        EXPECT_LT(log.text().size(), 4000U) << "a damaged value is logged by its head";
        // None of the stored windows is marked master, yet each result must hold exactly one, so
        // reading appoints one.
        EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](const auto &w) { return w.isMaster; }), 1)
            << "one master always";
    }
}

// Each line is a damaged (or a sound) entry of a settings file. A value that breaks its rule leaves
// its member as it was and is removed from the file, or a list loses the names that break it; the
// rest of the file is read.
TEST_F(SettingsTest, AStoredNumberColourOrNameOutsideItsRuleCostsOnlyThatEntry) {
    // One settings line, its key, a reader that renders the appData member as text, the value
    // expected after reading, and what the file holds afterwards.
    struct Case {
        QString line;
        const char *key;
        std::function<QString()> member;
        QString read;
        QString stored; // as the file holds it afterwards
    };

    // Renders an unset optional as "none", so a refused width or height compares as "none".
    const auto number = [](const std::optional<double> &value) {
        return value ? QString::number(*value) : QStringLiteral("none");
    };
    // Renders a colour as eight hex digits after 0x, e.g. 0xff00ff00, the same form the cases
    // store.
    const auto colour = [](QRgb value) { return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0')); };
    const auto width = [&] { return number(appData.mWidth); };
    const auto height = [&] { return number(appData.mHeight); };
    const auto tip = [] { return QString::number(appData.mShowDekstopTip); };
    const auto refresh = [] { return QString::number(appData.mLastRefreshAnaSiggen); };
    const auto up = [&] { return colour(appData.mUpBarColor); };
    const auto down = [&] { return colour(appData.mDownBarColor); };
    const auto userId = [] { return appData.mUserId; };
    const auto history = [] { return appData.mSymHistory.join(u','); };
    const auto watchlist = [] { return appData.mWatchList.join(u','); };
    const auto dataWindow = [] { return appData.mDataWindowShown ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto theme = [] { return themeText(currentTheme()); };
    // Stands for a key that is no longer in the file.
    const QString removed = QStringLiteral("(removed)");
    const QString longName(1000000, u'V');
    const std::vector<Case> cases{
        {QStringLiteral("width=1e308"), "width", width, QStringLiteral("none"), removed},
        {QStringLiteral("width=inf"), "width", width, QStringLiteral("none"), removed},
        {QStringLiteral("width=-800"), "width", width, QStringLiteral("none"), removed},
        {QStringLiteral("width=1280"), "width", width, QStringLiteral("1280"), QStringLiteral("1280")},
        {QStringLiteral("height=nan"), "height", height, QStringLiteral("none"), removed},
        {QStringLiteral("height=20000"), "height", height, QStringLiteral("none"), removed},
        {QStringLiteral("showDekstopTip=1e300"), "showDekstopTip", tip, QStringLiteral("1"), removed},
        {QStringLiteral("showDekstopTip=0.5"), "showDekstopTip", tip, QStringLiteral("1"), removed},
        {QStringLiteral("showDekstopTip=0"), "showDekstopTip", tip, QStringLiteral("0"), QStringLiteral("0")},
        {QStringLiteral("lastRefreshAnaSiggen=1e300"), "lastRefreshAnaSiggen", refresh, QStringLiteral("0"), removed},
        {QStringLiteral("lastRefreshAnaSiggen=20240105"), "lastRefreshAnaSiggen", refresh, QStringLiteral("20240105"),
         QStringLiteral("20240105")},
        {QStringLiteral("upBarColor=0x+fffffff"), "upBarColor", up, QStringLiteral("0xffffffff"), removed},
        {QStringLiteral("upBarColor=0xff00ff0"), "upBarColor", up, QStringLiteral("0xffffffff"), removed},
        {QStringLiteral("upBarColor=0xff00ff00"), "upBarColor", up, QStringLiteral("0xff00ff00"),
         QStringLiteral("0xff00ff00")},
        {QStringLiteral("downBarColor=0x-1"), "downBarColor", down, QStringLiteral("0xff000000"), removed},
        {QStringLiteral("userId=1e308"), "userId", userId, QString(), removed},
        {QStringLiteral("userId=1234567890123456789012"), "userId", userId, QString(), removed},
        {QStringLiteral("userId=42"), "userId", userId, QStringLiteral("42"), QStringLiteral("42")},
        {QStringLiteral("symHistory=FPT, tessaro.log, VNM.m15, VNM"), "symHistory", history, QStringLiteral("FPT,VNM"),
         QStringLiteral("FPT,VNM")},
        {QStringLiteral("watchlist=") + longName + QStringLiteral(", FPT"), "watchlist", watchlist,
         QStringLiteral("FPT"), QStringLiteral("FPT")},
        {QStringLiteral("dataWindowShown=1"), "dataWindowShown", dataWindow, QStringLiteral("false"), removed},
        {QStringLiteral("dataWindowShown=true"), "dataWindowShown", dataWindow, QStringLiteral("true"),
         QStringLiteral("true")},
        {QStringLiteral("theme=dark"), "theme", theme, QStringLiteral("dark"), QStringLiteral("dark")},
        {QStringLiteral("theme=system"), "theme", theme, QStringLiteral("system"), QStringLiteral("system")},
        {QStringLiteral("theme=night"), "theme", theme, QStringLiteral("light"), removed},
        {QStringLiteral("theme=1e308"), "theme", theme, QStringLiteral("light"), removed},
    };
    int fileNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.left(60).toStdString());
        // A file of its own per case: QSettings keeps a file it read while its size and time match.
        const QString path = mDir.filePath(QStringLiteral("settings%1.ini").arg(++fileNumber));
        setPreferencesFile(path);
        // Members are reset to the defaults the cases expect to remain, e.g. mShowDekstopTip 1, so
        // a refused "0.5" reads back as "1".
        appData.mWidth.reset();
        appData.mHeight.reset();
        appData.mShowDekstopTip = 1;
        appData.mLastRefreshAnaSiggen = 0;
        appData.mDataWindowShown = false;
        appData.setUpBarColor(0xffffffff);
        appData.setDownBarColor(0xff000000);
        appData.mUserId.clear();
        appData.mWatchList.clear();
        applyTheme(Theme::Light);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // signalsOption=true is a sound neighbour in each file; checking it afterwards shows a
        // refused entry costs nothing else.
        file.write("[General]\nsignalsOption=true\n" + c.line.toUtf8() + "\n");
        file.close();
        LogCapture log;
        readBack();
        EXPECT_EQ(c.member(), c.read);
        const std::unique_ptr<QSettings> store = openPreferences();
        const QString key = QString::fromLatin1(c.key);
        // Values are read as string lists joined with commas, so list keys compare as "FPT,VNM"
        // and single values unchanged; an absent key reads as the removed marker.
        EXPECT_EQ(store->contains(key) ? store->value(key).toStringList().join(u',') : removed, c.stored);
        EXPECT_EQ(store->value(QStringLiteral("signalsOption")).toString(), QStringLiteral("true"));
        // A case is sound when its line is exactly key=stored, e.g. "width=1280". Only those must
        // log nothing naming the quoted key; "symHistory=FPT, tessaro.log, ..." is not sound,
        // since names were dropped.
        const bool sound = c.line == key + u'=' + c.stored;
        EXPECT_EQ(log.contains(std::string("\"") + c.key + "\""), !sound) << log.text().substr(0, 2000);
        EXPECT_LT(log.text().size(), 4000U);
    }
    // Members set by the cases are reset so later tests start from defaults.
    appData.mWidth.reset();
    appData.mHeight.reset();
    appData.mUserId.clear();
    appData.mWatchList.clear();
    appData.mLastRefreshAnaSiggen = 0;
    applyTheme(Theme::Light);
}

// The damaged file that crashed every start: a window 1e308 pixels high, cast to int and masked
// row by row. It opens at its default height, and the start stores the cleaned layout at once.
TEST_F(SettingsTest, AWindowOfAnImpossibleHeightOpensAtItsDefaultAndIsStoredClean) {
    QFile file(mDir.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The raw string keeps the escaping of a JSON object whose values are themselves JSON texts.
    // The second window's currentHeight is 1e+308.
    file.write(R"ini([General]
chartWindows="{\"0\": \"{\\\"sym\\\": \\\"VNM\\\", \\\"tf\\\": \\\"D1\\\", \\\"isMaster\\\": true}\", \"1\": \"{\\\"sym\\\": \\\"HPG\\\", \\\"tf\\\": \\\"D1\\\", \\\"currentHeight\\\": 1e+308}\"}"
)ini");
    file.close();
    const std::vector<ChartWindowSetting> read = readBack();
    ASSERT_EQ(read.size(), 2U);
    ASSERT_EQ(read[1].sym, QStringLiteral("HPG"));
    // 300 is the height the damaged window falls back to; the sound first window carries none and
    // gets the same.
    ASSERT_EQ(read[1].currentHeight, 300.0) << "no window is built from the damaged number";

    // Starting the page builds the windows from the stored layout and writes the layout back.
    MyHomePage page;
    page.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.mStarted; }, 20000));
    ASSERT_EQ(page.windowManager()->chartWindows().size(), 2U);
    for (const ChartWindow *window : page.windowManager()->chartWindows()) {
        // A window's outer height includes its shadow on both sides, hence 300 plus twice
        // WINDOW_SHADOW.
        EXPECT_LE(window->height(), 300 + 2 * WINDOW_SHADOW) << window->setting.sym.toStdString();
    }
    const QString stored = openPreferences()->value(QStringLiteral("chartWindows")).toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("1e+308"))) << stored.left(300).toStdString();
    // The layout rewritten at start is parsed again to show each window now stores the 300 default
    // and not the damaged number.
    const std::vector<ChartWindowSetting> again = parseChartWindows(stored);
    ASSERT_EQ(again.size(), 2U);
    for (const ChartWindowSetting &window : again) {
        EXPECT_EQ(window.currentHeight, 300.0) << window.sym.toStdString();
    }
}

// A layout of thousands of windows would take minutes and all memory to open: the first windows
// open, up to the limit, the master among them wherever it was stored; of two masters the first
// stays one.
TEST_F(SettingsTest, AtMost50WindowsOpenWithOneMasterAmongThem) {
    // Builds a layout text of count windows named S0, S1, ..., with isMaster set only at the
    // indices in masters.
    const auto layout = [](int count, const std::set<int> &masters) {
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            ChartWindowSetting setting;
            setting.sym = QStringLiteral("S%1").arg(i);
            setting.isMaster = masters.count(i) == 1;
            texts << getChartSetting(setting, {});
        }
        return chartWindowsText(texts);
    };
    // Of 60 windows with the master at 55, the first 49 open and the master takes the fiftieth
    // place. windows[48] is S48 and windows[49] is S55.
    storeWindows(layout(60, {55}));
    LogCapture log;
    std::vector<ChartWindowSetting> windows = readBack();
    ASSERT_EQ(windows.size(), 50U);
    EXPECT_EQ(windows[48].sym, QStringLiteral("S48"));
    EXPECT_EQ(windows[49].sym, QStringLiteral("S55"));
    EXPECT_TRUE(windows[49].isMaster);
    EXPECT_TRUE(log.contains("60 windows stored, 50 opened")) << log.text();

    // With masters at 0 and 2, the first keeps the role and the second opens as an ordinary
    // window.
    storeWindows(layout(3, {0, 2}));
    windows = readBack();
    ASSERT_EQ(windows.size(), 3U);
    EXPECT_TRUE(windows[0].isMaster);
    EXPECT_FALSE(windows[2].isMaster);
}

TEST_F(SettingsTest, AFailedWriteKeepsTheChangeForTheNextSave) {
    // A folder at the file's path makes the write fail.
    QDir(mDir.path()).mkpath(QStringLiteral("blocked.ini")); // a folder where the file should be
    setPreferencesFile(mDir.filePath(QStringLiteral("blocked.ini")));
    appData.mSymHistory = {QStringLiteral("FPT")};
    appData.mToSaveSetting = true;
    LogCapture log;
    EXPECT_FALSE(writeSettings());
    // On failure the flag stays set, so the next save tries again.
    EXPECT_TRUE(appData.mToSaveSetting) << "the change is offered again";
    EXPECT_TRUE(log.contains("was not written"));
    setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
    EXPECT_TRUE(writeSettings());
    EXPECT_FALSE(appData.mToSaveSetting);
    // With the flag down, writeSettings writes nothing and returns false even though the file can
    // be written.
    appData.mToSaveSetting = false;
    EXPECT_FALSE(writeSettings()) << "nothing to write without a change";
}

// The watchlist survives a restart, and so does a removal from it.
TEST_F(SettingsTest, TheWatchlistComesBackAfterARestart) {
    // The second pass drops FPT, so a removal must reach the file too and not only an addition.
    for (const QStringList &list :
         {QStringList{QStringLiteral("FPT"), QStringLiteral("EUR-USD")}, QStringList{QStringLiteral("EUR-USD")}}) {
        appData.mWatchList = list;
        appData.mToSaveSetting = true;
        ASSERT_TRUE(writeSettings());
        // Cleared before reading, so the list compared can only have come from the file.
        appData.mWatchList.clear();
        readBack();
        EXPECT_EQ(appData.mWatchList, list);
    }
    appData.mWatchList.clear();
}

// The data window's open state survives a restart, open and closed again.
TEST_F(SettingsTest, TheDataWindowsOpenStateComesBackAfterARestart) {
    for (const bool shown : {true, false}) {
        appData.mDataWindowShown = shown;
        appData.mToSaveSetting = true;
        ASSERT_TRUE(writeSettings());
        // Set to the opposite before reading, so the expected state can only have come from the
        // file.
        appData.mDataWindowShown = !shown;
        readBack();
        EXPECT_EQ(appData.mDataWindowShown, shown);
    }
}

// Several named lists survive a restart: the first under "watchlist" as before, its name and
// the others beside it; a damaged value costs the other lists, never the first.
TEST_F(SettingsTest, SeveralNamedWatchlistsComeBackAfterARestart) {
    appData.mWatchList = {QStringLiteral("FPT"), QStringLiteral("VNM")};
    // The name holds a comma and must come back whole; the "Empty" list must come back although it
    // has no symbols.
    appData.mWatchListName = QStringLiteral("Banks, mostly");
    appData.mOtherWatchLists = {{QStringLiteral("Tech"), {QStringLiteral("CMG"), QStringLiteral("EUR-USD")}},
                                {QStringLiteral("Empty"), {}}};
    const std::vector<NamedList> others = appData.mOtherWatchLists;
    appData.mToSaveSetting = true;
    ASSERT_TRUE(writeSettings());
    appData.mWatchList.clear();
    appData.mWatchListName.clear();
    appData.mOtherWatchLists.clear();
    readBack();
    EXPECT_EQ(appData.mWatchList, (QStringList{QStringLiteral("FPT"), QStringLiteral("VNM")}));
    EXPECT_EQ(appData.mWatchListName, QStringLiteral("Banks, mostly"));
    EXPECT_EQ(appData.mOtherWatchLists, others);

    // Damaged values of watchlists: a name that is a number, a symbol that is a number, an array,
    // and text that is not JSON.
    for (const char *damaged :
         {"{\"firstName\": \"A\", \"others\": [{\"name\": 1, \"symbols\": []}]}",
          "{\"firstName\": \"A\", \"others\": [{\"name\": \"B\", \"symbols\": [2]}]}", "[1, 2]", "not json"}) {
        SCOPED_TRACE(damaged);
        // Writes the damaged value straight into the store, bypassing writeSettings.
        openPreferences()->setValue(QStringLiteral("watchlists"), QString::fromLatin1(damaged));
        appData.mOtherWatchLists.clear();
        appData.mWatchListName.clear();
        readBack();
        // The other lists are lost, the first list still comes from its own watchlist key, and the
        // damaged key is removed from the store.
        EXPECT_TRUE(appData.mOtherWatchLists.empty());
        EXPECT_EQ(appData.mWatchList, (QStringList{QStringLiteral("FPT"), QStringLiteral("VNM")}));
        EXPECT_FALSE(openPreferences()->contains(QStringLiteral("watchlists"))) << "removed from the store";
    }
    appData.mWatchList.clear();
}

// A stored list keeps only names that could name a symbol file, each once.
TEST(WatchListsTest, AStoredListDropsNamesThatNameNoSymbol) {
    const std::optional<StoredWatchLists> lists = parseWatchLists(QStringLiteral(
        R"({"firstName": "", "others": [{"name": "T", "symbols": ["FPT", "../x", "FPT", "VNM.m15", "VNM"]}]})"));
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists->mOthers.size(), 1U);
    EXPECT_EQ(lists->mOthers[0].mSymbols, (QStringList{QStringLiteral("FPT"), QStringLiteral("VNM")}));
}

TEST_F(SettingsTest, SymbolHistoryIsCutToItsLast25OnlyBeyond30) {
    // 30 names are stored whole; 31 are cut to the last 25, i.e. names.mid(6), since 31 - 25 = 6.
    for (const int count : {30, 31}) {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("S%1").arg(i);
        }
        appData.mSymHistory = names;
        appData.mToSaveSetting = true;
        ASSERT_TRUE(writeSettings());
        const QStringList stored = openPreferences()->value(QStringLiteral("symHistory")).toStringList();
        EXPECT_EQ(stored, count == 30 ? names : names.mid(6)) << count;
    }
}

TEST_F(SettingsTest, FirstStartCopiesThePackagedFilesAndASecondStartNothing) {
    LogCapture log;
    // copyPackagedFiles returns true when it copies and false when the files are already there.
    EXPECT_TRUE(copyPackagedFiles());
    EXPECT_TRUE(log.contains("copied symlist, syminfo and appv2.conf"));
    for (const char *name : {"symlist", "symlist.gz", "syminfo", "syminfo.gz", "appv2.conf.md5"}) {
        EXPECT_GT(QFileInfo(QDir(appData.mAppDocDir).filePath(QString::fromLatin1(name))).size(), 0) << name;
    }
    // The modification time is kept so the second call can be shown to leave the file untouched.
    const QDateTime written = QFileInfo(QDir(appData.mAppDocDir).filePath(QStringLiteral("symlist"))).lastModified();
    EXPECT_FALSE(copyPackagedFiles());
    EXPECT_EQ(QFileInfo(QDir(appData.mAppDocDir).filePath(QStringLiteral("symlist"))).lastModified(), written);
    // With no stored layout, reading gives the single master VN30F1M window.
    const std::vector<ChartWindowSetting> windows = readBack();
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(windows[0].sym, QStringLiteral("VN30F1M"));
    EXPECT_TRUE(windows[0].isMaster);
    EXPECT_FALSE(appData.mSymsName.isEmpty()) << "the copied list is read";
}

TEST_F(SettingsTest, AnOlderSettingsFileGivesOneMasterWindow) {
    struct Case {
        QByteArray json;
        QString sym;
        QString tf;
        QRgb up;
    };

    // No recent symbol gives an empty symbol with the default D1. Settings nested one level down
    // are read, including timeframe and 0x-prefixed colour. A colour without 0x leaves the up
    // colour white. Each case checks the colour it ends with.
    const std::vector<Case> cases{
        {R"({"RECENT_SYMS_COUNT":0,"SYM1.NAME":"FPT"})", QString(), QStringLiteral("D1"), 0xffffffff},
        {R"({"tessaro":{"RECENT_SYMS_COUNT":2,"SYM1.NAME":"FPT","TF":"H1","UpBarColor":"0xff00ff00"}})",
         QStringLiteral("FPT"), QStringLiteral("H1"), 0xff00ff00},
        {R"({"RECENT_SYMS_COUNT":1,"SYM1.NAME":"VNM","UpBarColor":"ff00ff00"})", QStringLiteral("VNM"),
         QStringLiteral("D1"), 0xffffffff},
    };
    for (const Case &c : cases) {
        const std::optional<ChartWindowSetting> window = convertLegacySettings(c.json);
        ASSERT_TRUE(window) << c.json.toStdString();
        EXPECT_EQ(window->sym, c.sym) << c.json.toStdString();
        EXPECT_EQ(window->tf, c.tf) << c.json.toStdString();
        EXPECT_TRUE(window->isMaster);
        EXPECT_EQ(appData.mUpBarColor, c.up) << c.json.toStdString();
    }
    // Text that is not JSON gives no window at all.
    EXPECT_FALSE(convertLegacySettings("not json"));
}

TEST(SymbolLists, NamesAreSortedIntoTheirListsAndExpiredWarrantsLeftOut) {
    // Read as year 2026. 1EURUSD goes to the fx list without its leading 1. CFPT2401 is left out,
    // CFPT2501 and CFPT25AB stay, and the rest are sorted.
    const std::optional<SymLists> lists =
        parseSymList("1EURUSD,FPT,VN30F1M,CFPT2401,CFPT2501,CFPT25AB,ACB,AAA,BID\n", 2026);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->fxNames, QStringList{QStringLiteral("EURUSD")});
    EXPECT_EQ(lists->names, (QStringList{"AAA", "ACB", "BID", "CFPT2501", "CFPT25AB", "FPT", "VN30F1M"}));
    // Maps each lowercase first letter to the index of the first name starting with it: a to 0 and
    // b to 2 for AAA, ACB, BID.
    const std::map<int, int> index = firstLetterIndex({"AAA", "ACB", "BID"});
    EXPECT_EQ(index, (std::map<int, int>{{'a', 0}, {'b', 2}}));
}

TEST(SymbolLists, AMalformedListIsRefusedWholeAndTheNamesInUseStay) {
    QTemporaryDir dir;
    appData.mAppDocDir = dir.path();
    // Each list holds one bad name: an empty one, a space, a path, a lone digit, nothing at all,
    // or a control character. Any one refuses the whole list.
    for (const QByteArray &bad : {QByteArray("FPT,,VNM"), QByteArray("FPT,V NM"), QByteArray("FPT,../x"),
                                  QByteArray("FPT,1"), QByteArray(""), QByteArray("FPT,\x01")}) {
        EXPECT_FALSE(parseSymList(bad, 2026)) << bad.toStdString();
    }
    // The names in use before the symlist file is read; a refused file must leave them as they
    // are.
    appData.mSymsName = {QStringLiteral("FPT")};
    QFile file(dir.filePath(QStringLiteral("symlist")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("VNM,,ACB");
    file.close();
    LogCapture log;
    QCoro::waitFor(parseSymListData());
    EXPECT_EQ(appData.mSymsName, QStringList{QStringLiteral("FPT")});
    EXPECT_TRUE(log.contains("symbol list refused"));
    appData.mSymsName.clear();
    appData.mAppDocDir.clear();
}

TEST(SymbolInfo, ASixFieldLineJoinsItsDescriptionWithoutTheComma) {
    // "FPT Corp, JSC" split at its comma into six fields; the two description parts are joined
    // with a space and the trailing newline dropped.
    EXPECT_EQ(symInfoFields(QStringLiteral("FPT,FPT Corp, JSC,HOSE,x,y\n")),
              (QStringList{"FPT", "FPT Corp JSC", "HOSE", "x", "y"}));
    EXPECT_EQ(symInfoFields(QStringLiteral("FPT,FPT Corporation,HOSE,Tech,VN30")).size(), 5);
}

TEST(HomeTimer, SignInAttemptsComeAtTick2ThenByTheFailureCount) {
    struct Case {
        int failures;
        std::vector<int64_t> ticks; // attempts among ticks 1..40
    };

    // Up to 5 failures the attempts come at tick 2 and then every 4 ticks; from 6 to 10 every 10;
    // at 11 every 20.
    const std::vector<Case> cases{
        {0, {2, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40}},
        {5, {2, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40}},
        {6, {2, 10, 20, 30, 40}},
        {10, {2, 10, 20, 30, 40}},
        {11, {2, 20, 40}},
    };
    for (const Case &c : cases) {
        std::vector<int64_t> due;
        for (int64_t tick = 1; tick <= 40; ++tick) {
            if (signInDue(tick, c.failures)) {
                due.push_back(tick);
            }
        }
        EXPECT_EQ(due, c.ticks) << c.failures << " failures";
    }
}

TEST(HomeTimer, PairingRetriesAndGoingLiveFollowTheirCounts) {
    std::vector<int64_t> retries;
    // Retries are recorded as offsets from the start tick 100, giving 9, 19, 29, 59, 89 and 119.
    for (int64_t tick = 101; tick <= 230; ++tick) {
        if (pairingRetryDue(tick, 100)) {
            retries.push_back(tick - 100);
        }
    }
    EXPECT_EQ(retries, (std::vector<int64_t>{9, 19, 29, 59, 89, 119}));
    // Going live needs 46 s since the last touch, new bars and a chart not already live; 45 s is
    // too soon.
    EXPECT_FALSE(goLiveDue(145, 100, false, true)) << "touched 45 s ago";
    EXPECT_TRUE(goLiveDue(146, 100, false, true));
    EXPECT_FALSE(goLiveDue(146, 100, false, false)) << "no new bars";
    EXPECT_FALSE(goLiveDue(146, 100, true, true)) << "already live";
}

TEST_F(SettingsTest, TheTimerStopsForAnUpgradeSavesEveryMinuteAndReturnsIdleChartsToTheLatestBar) {
    MyHomePage page;
    page.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.mStarted; }, 20000));
    ASSERT_NE(page.windowManager(), nullptr);
    ASSERT_EQ(page.windowManager()->chartWindows().size(), 1U);
    EXPECT_TRUE(page.timerActive());
    const int64_t before = appData.mTick;
    // With an upgrade due, the tick stops the timer and returns before counting, so mTick stays
    // unchanged.
    appData.mMustUpgrade = true;
    QCoro::waitFor(page.tick());
    EXPECT_FALSE(page.timerActive()) << "an upgrade stops the timer";
    EXPECT_EQ(appData.mTick, before) << "before the tick counts";
    ChartWindow &window = *page.windowManager()->chartWindows().front();
    appData.mMustUpgrade = false;
    appData.mNetworking = false; // the duties after the save are not this test's
    // From 58 the next tick reaches 59 and the one after 60, a whole minute, which is when
    // settings are saved.
    appData.mTick = 58;
    window.mGoLiveCounter = 0;
    appData.mToSaveSetting = true;
    QCoro::waitFor(page.tick());
    EXPECT_EQ(appData.mTick, 59);
    EXPECT_TRUE(appData.mToSaveSetting) << "not a whole minute yet";
    QCoro::waitFor(page.tick());
    EXPECT_EQ(appData.mTick, 60);
    EXPECT_FALSE(appData.mToSaveSetting);
    EXPECT_TRUE(openPreferences()->contains(QStringLiteral("chartWindows")));

    appData.mNetworking = true;
    // A loaded configuration and the app config flag are set so the tick goes on to the charts'
    // duties.
    appData.mTopicConfig[QStringLiteral("x")] = {}; // a loaded configuration
    page.mAppConfLoaded = true;
    appData.mManualLogin = true; // no sign-in here
    window.symbol()->mLive = false;
    window.symbol()->mToSave = true;
    window.symbol()->mDrawBarIdx = 5;
    // The counter, 15, is the chart's last touch; tick 61 is 46 s later, enough to go live as in
    // goLiveDue.
    window.mGoLiveCounter = 15;
    QCoro::waitFor(page.tick()); // 61: touched 46 s ago
    EXPECT_TRUE(window.symbol()->mLive);
    // Going live also resets the drawn bar to SHOW_LATEST.
    EXPECT_EQ(window.symbol()->mDrawBarIdx, SHOW_LATEST);
    appData.mManualLogin = false;
    appData.mTopicConfig.clear();
    window.symbol()->mToSave = false;
}

TEST_F(SettingsTest, ANetworkChangeReachesEveryChart) {
    MyHomePage page;
    page.resize(1000, 700);
    // The page is shown so that the notice's isVisible reflects the network state.
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.mStarted; }, 20000));
    ASSERT_EQ(page.windowManager()->chartWindows().size(), 1U);
    const ChartWindow &window = *page.windowManager()->chartWindows().front();
    // Each chart body carries a label named noConnection, shown while the network is down.
    const auto notice = [&window] { return window.body()->findChild<QLabel *>(QStringLiteral("noConnection")); };
    ASSERT_NE(notice(), nullptr);
    page.onNetworkChange(false);
    EXPECT_FALSE(appData.mNetworking);
    EXPECT_TRUE(notice()->isVisible());
    page.onNetworkChange(true);
    EXPECT_TRUE(appData.mNetworking);
    EXPECT_FALSE(notice()->isVisible());
}

// A live minute still waiting for its second to be saved is written when the program is suspended
// and when it quits.
TEST_F(SettingsTest, AWaitingHistorySaveIsWrittenWhenTheProgramIsSuspendedOrQuits) {
    // The first pass suspends the program, the second quits it by destroying the page.
    for (const bool quit : {false, true}) {
        auto page = std::make_unique<MyHomePage>();
        ASSERT_TRUE(QTest::qWaitFor([&page] { return page->mStarted; }, 20000));
        ASSERT_EQ(page->windowManager()->chartWindows().size(), 1U);
        Symbol &symbol = *page->windowManager()->chartWindows().front()->symbol();
        const std::optional<QString> m1 = symbolFilePath(symbol.mName);
        const std::optional<QString> m15 = symbolFilePath(symbol.mName, M15_SUFFIX);
        ASSERT_TRUE(m1 && m15);
        std::vector<Bar> minutes;
        // Five minute bars from 10:00 to 10:04 of one day, each with its own volume.
        for (int64_t hhmm = 1000; hhmm < 1005; ++hhmm) {
            minutes.emplace_back(20210802, hhmm * 100, 10.0, 10.5, 9.5, 10.2, 100 + hhmm % 100);
        }
        // The minute file holds the first three bars and the m15 file only the first, so the added
        // bars follow what is on disk.
        const std::vector<Bar> stored(minutes.begin(), minutes.begin() + 3);
        for (const auto &[path, bars] : {std::pair{*m1, stored}, {*m15, std::vector<Bar>{stored.front()}}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(serialize(bars)) > 0);
        }
        symbol.mT1Bars = stored;
        symbol.addBars(std::span<const Bar>(&minutes[3], 1)); // written at once
        symbol.addBars(std::span<const Bar>(&minutes[4], 1)); // waits for its second
        const auto storedCount = [&m1] {
            QFile file(*m1);
            return file.open(QIODevice::ReadOnly) ? byteToBars(file.readAll()).size() : 0U;
        };
        ASSERT_EQ(storedCount(), 4U) << (quit ? "quit" : "suspended");
        if (quit) {
            page.reset();
        } else {
            Q_EMIT qApp->applicationStateChanged(Qt::ApplicationSuspended);
        }
        // The fifth bar reaches the minute file only through the suspend or quit.
        EXPECT_EQ(storedCount(), 5U) << (quit ? "quit" : "suspended");
        // Ends the suspended pass's page; in the quit pass the page is already gone.
        page.reset();
    }
}

} // namespace
