// The main window's commands on real widgets offscreen, with real key events: the Window menu's
// list and its entries, Ctrl+Tab, the keyboard-shortcuts page built from the table, Escape on
// every kind of page, the keys back on the chart after a page, the image export, Ctrl+Q with the
// settings written, and a phone without a menu bar.

#include "../core/historyfiles.h"
#include "app/chartimage.h"
#include "app/mainmenu.h"
#include "app/myapp.h"
#include "app/openpages.h"
#include "app/page.h"
#include "app/pagestack.h"
#include "app/settings.h"
#include "app/shortcuts.h"
#include "app/shortcutspage.h"
#include "chart/chartbody.h"
#include "chart/chartheader.h"
#include "chart/chartwindow.h"
#include "chart/datawindow.h"
#include "chart/mdicontroller.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/symbol.h"
#include "core/symbolservices.h"
#include "core/translations.h"
#include "net/symbolloader.h"
#include "platform/formfactor.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The two symbols every test uses. SetUp writes the same minute history for each one, and openApp
// puts FIRST in two windows and SECOND in one; the Window menu test and the Ctrl+Q test count on
// that split.
const QString FIRST = QStringLiteral("EUR-USD");
const QString SECOND = QStringLiteral("GBP-USD");

// Each test gets a temporary document folder, a settings file inside it, fresh symbol services and
// English texts. TearDown resets the shared appData fields the tests touch, because appData lives
// on from one test to the next.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document folder, the settings file and the histories all live in mDir, so nothing
        // else can be set up without it.
        ASSERT_TRUE(mDir.isValid());
        appData.mAppDocDir = mDir.path();
        appData.mFxSymsName = {FIRST, SECOND};
        appData.mServer = QStringLiteral("127.0.0.1:1"); // nothing to download from
        // Settings go to an ini file in the temporary folder, so the Ctrl+Q test can read back
        // what the main window stores when it quits.
        setPreferencesFile(mDir.filePath(QStringLiteral("settings.ini")));
        // Assigning a default-constructed SymbolServices drops whatever an earlier test left
        // behind; TearDown does the same on the way out.
        symbolServices() = SymbolServices{};
        installSymbolLoader();
        // English is chosen because the tests compare visible texts, such as the "Data window"
        // entry and the shortcut key texts.
        allTranslations().setNewLanguage(QStringLiteral("en"));
        // Three days of minute bars ending today give the charts recent data; the same bars are
        // written for both symbols.
        const std::vector<Bar> minutes = minutesOfDays(daysEndingAt(QDate::currentDate(), 3), true);
        for (const QString &name : {FIRST, SECOND}) {
            ASSERT_TRUE(writeHistory(mDir.path(), name, minutes, true));
        }
    }

    void TearDown() override {
        // The controller is destroyed before the main window because it works on mHome, which the
        // window's page factory created with a parent from the window. The reverse order would
        // leave the controller holding a deleted widget.
        mMdi.reset();
        mApp.reset();
        // The form factor and the preferences file are process-wide, so they are reset here and
        // the next test starts on a desktop with no settings file.
        setFormFactor(FormFactor::Desktop);
        setPreferencesFile({});
        symbolServices() = SymbolServices{};
        appData.mFxSymsName.clear();
        appData.mAppDocDir.clear();
        appData.mSymHistory.clear();
        appData.mWatchList.clear();
        appData.mToSaveSetting = false;
    }

    // The main window over a home page with three windows: the master filling the page, then two.
    void openApp(FormFactor form = FormFactor::Desktop) {
        // The form factor is set before MyApp is built; the phone test expects the window to have
        // no menu bar at all.
        setFormFactor(form);
        // MyApp takes a factory for its home page. The lambda keeps the widget it builds so that
        // the controller and the page searches can reach it.
        mApp = std::make_unique<MyApp>([this](QWidget *parent) {
            mHome = new QWidget(parent);
            return mHome;
        });
        mApp->resize(1400, 900);
        mApp->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mApp.get()));
        mMdi = std::make_unique<MdiController>(mHome, [](bool) {});
        // The first window added is the master and fills the whole page area; the other two get
        // fixed rectangles. Opening order is EUR-USD m1, GBP-USD m15, EUR-USD m15, and the
        // Ctrl+Tab test shows that the last one added is the active one.
        const QRectF page = mMdi->pageArea();
        add(FIRST, true, page);
        add(SECOND, false, {100, 80, 400, 300});
        add(FIRST, false, {600, 300, 400, 300});
        // Each window loads its history asynchronously. Waiting until mLoading clears keeps the
        // key and menu checks from racing the load.
        for (ChartWindow *window : mMdi->chartWindows()) {
            ASSERT_TRUE(QTest::qWaitFor([window] { return !window->mLoading; }));
        }
        // The main window is made active again so the key clicks that follow are taken as its
        // shortcuts.
        mApp->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mApp.get()));
    }

    // Builds the setting for one window: the master gets the m1 timeframe and the others m15, and
    // the rectangle gives position and size.
    void add(const QString &name, bool master, QRectF place) {
        ChartWindowSetting setting;
        setting.sym = name;
        setting.tf = master ? QStringLiteral("m1") : QStringLiteral("m15");
        setting.isMaster = master;
        setting.x = place.x();
        setting.y = place.y();
        setting.currentWidth = place.width();
        setting.currentHeight = place.height();
        mMdi->addWindow(setting);
    }

    // A menu is found by the object name "menu" followed by the enum's integer value, so a value
    // of 3 looks for "menu3". A phone has no menu bar, so this is only for desktop tests.
    [[nodiscard]] QMenu *menu(MenuName name) const {
        return mApp->menuBar()->findChild<QMenu *>(QStringLiteral("menu%1").arg(static_cast<int>(name)));
    }

    // The Window menu's entries after its separator, as it shows them when opened.
    std::vector<QAction *> windowEntries() {
        // The menu is popped up so its window list is built as the user would see it, then closed
        // again. Only the actions after the first separator are collected, so the Tile entry at
        // index 0 is left out.
        QMenu *windows = menu(MenuName::Window);
        windows->popup(QPoint(0, 0));
        std::vector<QAction *> entries;
        bool listed = false;
        for (QAction *action : windows->actions()) {
            if (action->isSeparator()) {
                listed = true;
            } else if (listed) {
                entries.push_back(action);
            }
        }
        windows->close();
        return entries;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A key goes to the focused widget, as a real key press would; when nothing has focus it
        // goes to the main window.
        QWidget *target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : mApp.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    // mDir is declared first, so it is destroyed last, after the controller and the window that
    // may still write into it.
    QTemporaryDir mDir;
    std::unique_ptr<MyApp> mApp;
    QWidget *mHome = nullptr;
    std::unique_ptr<MdiController> mMdi;
};

TEST_F(MainMenuTest, TheWindowMenuListsEveryWindowAndEachEntryBringsItsWindowToTheFront) {
    openApp();
    ChartWindow *master = mMdi->openingOrder().front();
    // A click on the master's header makes it active. It fills the page, so it now lies in front
    // of the other two.
    QTest::mouseClick(master->header(), Qt::LeftButton, {}, QPoint(300, 25));
    ASSERT_EQ(mMdi->activeWindow(), master) << "the master covers the others now";

    std::vector<QAction *> entries = windowEntries();
    // Expect one entry per window, in opening order, titled by symbol and timeframe, with only the
    // active window checked.
    ASSERT_EQ(entries.size(), 3U);
    const QStringList expected{"EUR-USD m1", "GBP-USD m15", "EUR-USD m15"};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->text(), expected[static_cast<qsizetype>(i)]);
        EXPECT_EQ(entries[i]->isChecked(), i == 0) << "the check is on the active window";
    }
    // windowEntries is read again before and after each trigger, because a trigger changes the
    // active window and so moves the check mark. The chosen window must also take the keyboard
    // focus on its body.
    for (size_t i = 0; i < 3; ++i) {
        windowEntries()[i]->trigger();
        EXPECT_EQ(mMdi->activeWindow(), mMdi->openingOrder()[i]);
        EXPECT_EQ(QApplication::focusWidget(), mMdi->openingOrder()[i]->body()) << "it takes the keys";
        EXPECT_TRUE(windowEntries()[i]->isChecked());
    }
}

TEST_F(MainMenuTest, CtrlTabAndCtrlShiftTabCycleThroughTheWindows) {
    openApp();
    const std::vector<ChartWindow *> opened = mMdi->openingOrder();
    // Before any key, the last window opened is the active one. Three presses of Ctrl+Tab
    // therefore wrap to index 0 and then go on to 1 and 2.
    ASSERT_EQ(mMdi->activeWindow(), opened[2]);
    std::vector<ChartWindow *> seen;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab, Qt::ControlModifier);
        seen.push_back(mMdi->activeWindow());
    }
    EXPECT_EQ(seen, (std::vector<ChartWindow *>{opened[0], opened[1], opened[2]}));
    // Qt delivers Shift+Tab as Key_Backtab, so that key is sent with both modifiers. It moves one
    // window back, from index 2 to 1.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(mMdi->activeWindow(), opened[1]);
}

TEST_F(MainMenuTest, TheMenusAndKeysWorkTheWindows) {
    openApp();
    // The first action of the Window menu is Tile. After it, every window's stored rectangle must
    // lie inside the page area.
    menu(MenuName::Window)->actions().at(0)->trigger(); // Tile
    const QRectF page = mMdi->pageArea();
    for (ChartWindow *window : mMdi->chartWindows()) {
        EXPECT_TRUE(page.contains(
            QRectF(window->setting.x, window->setting.y, window->setting.currentWidth, window->setting.currentHeight)));
    }
    // Ctrl+N adds a copy of the active window, which makes four windows. Ctrl+W then closes that
    // copy; the close is waited for because it does not finish within the key press.
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(mMdi->chartWindows().size(), 4U) << "Ctrl+N copies the active window";
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return mMdi->chartWindows().size() == 3U; })) << "Ctrl+W closes it";
    // Alt+4 switches the active window to m10, the fourth timeframe.
    press(Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(mMdi->activeWindow()->setting.tf, QStringLiteral("m10")) << "Alt+4 is the fourth timeframe";
    // With the master active, Ctrl+W must leave the count at three, because the master cannot be
    // closed.
    mMdi->activate(*mMdi->openingOrder().front());
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(mMdi->chartWindows().size(), 3U) << "the master stays";
    EXPECT_TRUE(mApp->menuBar()->isVisible());
    // A menu title with '&' would carry an Alt mnemonic, which could clash with the Alt+digit
    // timeframe keys; the test checks that no title has one.
    for (QAction *title : mApp->menuBar()->actions()) {
        EXPECT_FALSE(title->text().contains(QLatin1Char('&'))) << "no Alt mnemonics";
    }
}

// View > Data window and its key open a panel at the page's side with the active window's rows; the
// key again, or the panel's own close button, hides it; each change is kept for the settings.
TEST_F(MainMenuTest, TheDataWindowOpensFromTheViewMenuAndItsKeyAndIsKept) {
    // mSymsName is filled so the charts have bars for the panel's rows. The end of the test clears
    // it again, because TearDown does not.
    appData.mSymsName = {FIRST, SECOND}; // the charts have bars to show
    openApp();
    ChartWindow &active = *mMdi->activeWindow();
    // Wait for the active window's bars, then refresh it, so the panel has real values to show.
    ASSERT_TRUE(QTest::qWaitFor([&active] { return !active.symbol()->getDrawBars().empty(); }));
    active.refresh();
    // Both flags start false, so the assertion after the trigger shows that the trigger itself set
    // them.
    appData.mDataWindowShown = false;
    QAction *entry = nullptr;
    // The loop keeps the last View action whose text is "Data window". entry stays null if there
    // is none, and the assertion below then stops the test.
    for (QAction *action : menu(MenuName::View)->actions()) {
        entry = action->text() == QStringLiteral("Data window") ? action : entry;
    }
    ASSERT_NE(entry, nullptr);
    appData.mToSaveSetting = false;
    entry->trigger();
    auto *panel = mApp->findChild<DataWindow *>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(mApp->dockWidgetArea(panel), Qt::RightDockWidgetArea);
    EXPECT_TRUE(appData.mDataWindowShown && appData.mToSaveSetting);
    // The rows arrive after the panel opens, so the test waits for more than six of them.
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->table()->rowCount() > 6; }))
        << "time, prices, volume, change of the active window";

    // Ctrl+Shift+D toggles the panel: the first press hides it and clears the flag, the second
    // shows it again.
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(appData.mDataWindowShown);
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel->isVisible());
    // close() stands for the panel's own close button, and it must clear the kept flag just as the
    // key does.
    panel->close(); // its own close button
    EXPECT_FALSE(appData.mDataWindowShown);
    // The flag and the symbol list are reset here, because TearDown does not reset these two.
    appData.mDataWindowShown = false;
    appData.mSymsName.clear();
}

TEST_F(MainMenuTest, F1ShowsEveryShortcutOfTheTableAndEscapeLeavesIt) {
    openApp();
    press(Qt::Key_F1);
    // F1 opens the shortcuts page as a child of the home widget.
    auto *page = mHome->findChild<ShortcutsPage *>();
    ASSERT_NE(page, nullptr);
    QStringList shown;
    // The labels named "keys" are collected in page order. They must equal the table's key texts,
    // in table order, with the entries that have no keys left out.
    for (const QLabel *keys : page->findChildren<QLabel *>(QStringLiteral("keys"))) {
        shown << keys->text();
    }
    QStringList table;
    for (const Shortcut &shortcut : shortcutTable()) {
        if (!shortcutKeys(shortcut).isEmpty()) {
            table << shortcutKeys(shortcut);
        }
    }
    EXPECT_EQ(shown, table);
    EXPECT_TRUE(shown.contains(QStringLiteral("Ctrl+Q")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Alt+1")));

    // Escape closes the page after the key press returns, so the test waits until the page is
    // gone.
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return mHome->findChild<ShortcutsPage *>() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), mMdi->activeWindow()->body()) << "the keys are back on the chart";
    // Escape on the page must not leave suggestions pending on the chart once the keys are back on
    // it.
    EXPECT_TRUE(mMdi->activeWindow()->state.mSuggestions.isEmpty());
}

TEST_F(MainMenuTest, EscapeLeavesASettingsPageAndAPageShortcutReplacesIt) {
    openApp();
    // A watchlist created directly on the home widget counts as one open page.
    new WatchList(mHome);
    ASSERT_EQ(openPages(*mApp).size(), 1U);
    // F1 replaces the watchlist instead of stacking on top of it, so one page is still open
    // afterwards.
    press(Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mHome->findChild<WatchList *>() == nullptr; }))
        << "the shortcuts page took the watchlist's place";
    EXPECT_EQ(openPages(*mApp).size(), 1U);
    // Escape then closes the shortcuts page, and the keys go back to the active chart.
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return openPages(*mApp).empty(); }));
    EXPECT_EQ(QApplication::focusWidget(), mMdi->activeWindow()->body());
}

// A page of the stack leaves on Escape, and on a phone on Backspace too, except in a text field.
TEST_F(MainMenuTest, EscapeAndAPhonesBackspaceLeaveAStackedPage) {
    // One case: the form factor, the key, whether the focus is in a text field, and whether the
    // page must leave.
    struct Case {
        FormFactor form;
        Qt::Key key;
        bool inField;
        bool leaves;
    };

    // On a desktop, Escape leaves and Backspace does nothing. On a phone, Backspace leaves unless
    // the focus is in a text field, and Escape leaves even from a text field.
    const std::vector<Case> cases{
        {FormFactor::Desktop, Qt::Key_Escape, false, true},  {FormFactor::Desktop, Qt::Key_Backspace, false, false},
        {FormFactor::Phone, Qt::Key_Backspace, false, true}, {FormFactor::Phone, Qt::Key_Backspace, true, false},
        {FormFactor::Phone, Qt::Key_Escape, true, true},
    };
    for (const Case &c : cases) {
        // Each case rebuilds the main window in its own form factor. As in TearDown, the
        // controller goes before the window.
        mMdi.reset();
        mApp.reset();
        openApp(c.form);
        auto *page = new Page(QStringLiteral("page"));
        auto *field = new QLineEdit(page);
        // pushPage is a coroutine started detached, so the page stays on the stack while the test
        // goes on.
        startDetached(pushPage(page, mApp.get()), QStringLiteral("test page"));
        // The QPointer turns null when the page is deleted, so the wait can notice a page that is
        // already gone and not only one that is closing.
        const QPointer<Page> alive(page);
        if (c.inField) {
            field->setFocus();
        }
        ASSERT_EQ(openPages(*mApp).size(), 1U);
        press(c.key);
        // A case that must leave may take up to 5000 ms. A case that must stay waits only 200 ms,
        // after which qWaitFor returns false.
        const bool left = QTest::qWaitFor([alive] { return !alive || alive->isClosing(); }, c.leaves ? 5000 : 200);
        EXPECT_EQ(left, c.leaves) << static_cast<int>(c.form) << " key " << c.key << " in field " << c.inField;
        // A page that is still open is closed here, so the next case starts with no page.
        if (alive) {
            alive->closePage();
        }
    }
}

TEST_F(MainMenuTest, TheExportWritesTheChartAsAPng) {
    openApp();
    ChartWindow &window = *mMdi->activeWindow();
    const QString path = mDir.filePath(QStringLiteral("chart.png"));
    // The image size must be the body's size times its device pixel ratio; for example, a 700×400
    // body at ratio 2 gives 1400×800.
    ASSERT_TRUE(saveChartImage(window, path));
    const QImage image(path);
    EXPECT_EQ(image.size(), window.body()->size() * window.body()->devicePixelRatio());
    // The export does not create a missing folder, so a path inside one makes saveChartImage
    // return false.
    EXPECT_FALSE(saveChartImage(window, mDir.filePath(QStringLiteral("missing/chart.png"))));

    // Ctrl+S does not write a file directly; it opens a dialog named "exportDialog" that asks for
    // the path.
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(mApp->findChild<QWidget *>(QStringLiteral("exportDialog")), nullptr) << "Ctrl+S asks where";
}

TEST_F(MainMenuTest, CtrlQClosesTheMainWindowWithTheWindowsStored) {
    openApp();
    // The stored window list is checked to be empty first, so anything found after Ctrl+Q can only
    // have been written by the quit.
    appData.mToSaveSetting = false; // nothing asked for a save before the quit
    ASSERT_TRUE(QSettings(mDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
                    .value(QStringLiteral("chartWindows"))
                    .toString()
                    .isEmpty());
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(mApp->isVisible());
    const QString stored = QSettings(mDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
                               .value(QStringLiteral("chartWindows"))
                               .toString();
    // One GBP-USD window and two EUR-USD windows were opened, so the stored text must name them
    // once and twice.
    EXPECT_EQ(stored.count(QStringLiteral("GBP-USD")), 1) << stored.toStdString();
    EXPECT_EQ(stored.count(QStringLiteral("EUR-USD")), 2) << stored.toStdString();
}

TEST_F(MainMenuTest, APhoneHasNoMenuBarAndKeepsItsTiling) {
    openApp(FormFactor::Phone);
    // On a phone no QMenuBar exists anywhere in the window, so menu() must not be used there.
    EXPECT_EQ(mApp->findChild<QMenuBar *>(), nullptr);
    ChartWindow *window = mMdi->openingOrder()[1];
    const ChartWindowSetting before = window->setting;
    QTest::mouseDClick(window->header(), Qt::LeftButton, {}, QPoint(150, 25));
    EXPECT_EQ(window->setting.currentWidth, before.currentWidth) << "a double-click maximises nothing";
    // The active window is the last one opened, so Ctrl+Tab wraps to the first.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(mMdi->activeWindow(), mMdi->openingOrder()[0]) << "the keys still switch windows";
}

} // namespace
