/*
 * Drives the signal pages inside a real main window: an analytics frame fed to onTextFrame, the
 * Ctrl+Shift shortcuts that open the trades and analytics pages, Escape, and the reading of stored
 * analytics and the dashboard at start. The SignalPages fixture installs the presenter, the signal
 * hooks, the signal pages over a home widget and the main menu. TearDown then clears the hooks,
 * page openers, presenter and the appData fields the tests touch. Pages open and close through the
 * event loop, so every check polls with QTest::qWaitFor. The last test needs no window and sets up
 * its own data folder and preferences file.
 */
#include "app/mainmenu.h"
#include "app/openpages.h"
#include "app/pages.h"
#include "app/settings.h"
#include "app/signalpages.h"
#include "core/appdata.h"
#include "core/appfiles.h"
#include "core/translations.h"
#include "net/livestream.h"
#include "net/presenter.h"
#include "net/protectedfile.h"
#include "net/sessionhooks.h"
#include "signals/analyticsdetail.h"
#include "signals/analyticslist.h"
#include "signals/signalhooks.h"
#include "signals/sitedashboard.h"
#include "signals/tradeslist.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every dialog is answered at once with its first button.
class AnsweringPresenter : public Presenter {
public:
    void showToast(QString, int) override {}

    // Only the text is kept, so a test can count the dialogs shown and check what each said.
    QCoro::Task<int> showDialog(QString, QString text, QStringList) override {
        mDialogs << text;
        co_return 0;
    }

    void openUrl(QUrl) override {}

    QStringList mDialogs;
};

class SignalPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // appData points at the temporary folder, so every file the pages write stays inside it.
        appData.mAppDocDir = mDir.path();
        appData.mDeviceID = QStringLiteral("pages-device");
        // The language is fixed to English so that dialog text checked with contains() is in a
        // known language.
        allTranslations().setNewLanguage(QStringLiteral("en"));
        installPresenter(mPresenter);
        installSignalHooks();
        mWindow.setCentralWidget(mHome);
        mWindow.resize(800, 600);
        installSignalPages(*mHome);
        installMainMenu(mWindow);
        mWindow.show();
        // Key clicks are only sent once the window is exposed; before that they could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow));
    }

    void TearDown() override {
        // Assigning a default SessionHooks drops whatever SetUp and the pages installed, so no
        // hook still points at this test's widgets in the next test.
        sessionHooks() = SessionHooks{};
        installPageOpener(QString::fromLatin1(TRADES_PAGE), nullptr);
        installPageOpener(QString::fromLatin1(ANALYTICS_PAGE), nullptr);
        installPresenter({});
        appData.mAnalytics.clear();
        appData.mSymHistory.clear();
        appData.mAppDocDir.clear();
        appData.mDeviceID.clear();
    }

    template <typename Page>
    Page *shownPage() {
        // A page counts only while it is visible, so one that is hidden but not yet deleted is not
        // mistaken for an open page.
        Page *page = mHome->findChild<Page *>();
        return page != nullptr && page->isVisible() ? page : nullptr;
    }

    QTemporaryDir mDir;
    std::shared_ptr<AnsweringPresenter> mPresenter = std::make_shared<AnsweringPresenter>();
    QMainWindow mWindow;
    // SetUp makes mHome the window's central widget, and from then on the QMainWindow owns and
    // deletes it.
    QWidget *mHome = new QWidget;
};

TEST_F(SignalPages, AnAnalyticsAlertOpensTheDetailOfTheNewDay) {
    // The stored analytics hold one earlier day; the frame that follows brings the next day, so
    // the detail is expected to show that new day.
    appData.mAnalytics = {QStringLiteral("20240104|b;SSI|ts;300")};
    appData.mSymHistory = {QStringLiteral("FPT"), QStringLiteral("VNM")};
    onTextFrame(QStringLiteral("ana20240105|b;FPT;VNM|s;HPG|ts;400"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownPage<AnalyticsDetail>() != nullptr; }));
    ASSERT_EQ(mPresenter->mDialogs.size(), 1);
    // FPT and VNM are the two symbols both in mSymHistory and in the frame, and the single dialog
    // is expected to name them in that order.
    EXPECT_TRUE(mPresenter->mDialogs.first().contains(QStringLiteral("FPT, VNM")));
    AnalyticsDetail *detail = shownPage<AnalyticsDetail>();
    EXPECT_EQ(detail->mLine.day, 20240105);
    EXPECT_EQ(detail->geometry(), mHome->rect()) << "it covers the home page";
    EXPECT_FALSE(sessionHooks().homeIsCurrent()) << "the detail is the current screen";
    // Closing the top screen deletes the detail later through the event loop, hence the wait until
    // findChild finds none.
    sessionHooks().closeTopScreen();
    EXPECT_TRUE(QTest::qWaitFor([this] { return mHome->findChild<AnalyticsDetail *>() == nullptr; }));
    EXPECT_TRUE(sessionHooks().homeIsCurrent());
}

TEST_F(SignalPages, KeyShortcutsOpenTheTradesAndTheAnalytics) {
    QTest::keyClick(&mWindow, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownPage<TradesList>() != nullptr; }));
    shownPage<TradesList>()->close();
    // The check waits for the page to be removed, not just hidden, after close().
    EXPECT_TRUE(QTest::qWaitFor([this] { return mHome->findChild<TradesList *>() == nullptr; })) << "closed is gone";
    QTest::keyClick(&mWindow, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return shownPage<AnalyticsList>() != nullptr; }));
}

// A page's shortcut pressed over another page takes its place; nothing stacks.
TEST_F(SignalPages, AShortcutOverAnotherPageReplacesIt) {
    QTest::keyClick(&mWindow, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownPage<TradesList>() != nullptr; }));
    // The key goes to whichever widget holds focus, since the opened page may have taken it and
    // the shortcut must still work from there; with nothing focused it goes to the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mWindow, Qt::Key_A,
                    Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownPage<AnalyticsList>() != nullptr; }));
    // TradesList declares no meta-object, so findChild would take any widget for it.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        const std::vector<QWidget *> pages = openPages(mWindow);
        // Exactly one page must be open and it must be the analytics list; a leftover trades page
        // would make the count two.
        return pages.size() == 1 && dynamic_cast<AnalyticsList *>(pages.front()) != nullptr;
    }));
}

// Escape leaves each signal page as its back button does, the detail over its list first.
TEST_F(SignalPages, EscapeLeavesEachPage) {
    appData.mAnalytics = {QStringLiteral("20240104|b;SSI|ts;300")};
    const std::vector<std::pair<Qt::Key, QString>> pages{{Qt::Key_T, QStringLiteral("trades")},
                                                         {Qt::Key_A, QStringLiteral("analytics")}};
    // openPages rather than shownPage is used here so the same check works for both page types.
    for (const auto &[key, name] : pages) {
        QTest::keyClick(&mWindow, key, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !openPages(mWindow).empty(); })) << name.toStdString();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mWindow, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([this] { return openPages(mWindow).empty(); })) << name.toStdString();
    }
    // The detail is opened straight through the session hooks rather than by an alert frame, and
    // one Escape must leave no page open.
    sessionHooks().openAnalyticsDetail();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownPage<AnalyticsDetail>() != nullptr; }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mWindow, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return openPages(mWindow).empty(); })) << "the alert's detail";
}

// A start reads the stored analytics and dashboard; a damaged analytics file reads as none.
TEST(SignalSettings, AStartReadsTheStoredAnalyticsAndTheDashboard) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    appData.mAppDocDir = dir.path();
    appData.mDeviceID = QStringLiteral("settings-device");
    appData.mServer = QStringLiteral("127.0.0.1:1");
    // The preferences file sits inside the temporary folder, so the test neither reads nor
    // overwrites the user's real preferences.
    setPreferencesFile(dir.filePath(QStringLiteral("settings.ini")));
    installSignalHooks();
    const QStringList lines{QStringLiteral("20240104|b;FPT|ts;400"), QStringLiteral("20240105|s;VNM|ts;300|ds")};
    // The analytics file is written through writeSecurely, and readSettings must hand back exactly
    // these two lines.
    writeSecurely(lines, ANALYTICS_FILE);
    QFile market(QDir(dir.path()).filePath(MARKET_INFO_FILE));
    ASSERT_TRUE(market.open(QIODevice::WriteOnly));
    // The market info file is written as plain bytes; its day must reach the dashboard's mYmd.
    market.write("dashboard20240105|d1up:FPT|breakout:VNM");
    market.close();
    QCoro::waitFor(readSettings());
    EXPECT_EQ(appData.mAnalytics, lines);
    ASSERT_TRUE(appData.mDashboard);
    EXPECT_EQ(appData.mDashboard->mYmd, 20240105);

    QFile damaged(QDir(dir.path()).filePath(ANALYTICS_FILE));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Sixty-four identical bytes overwrite the analytics file, and reading must then yield an
    // empty list instead of failing.
    damaged.write(QByteArray(64, '\x7f'));
    damaged.close();
    QCoro::waitFor(readSettings());
    EXPECT_TRUE(appData.mAnalytics.isEmpty());
    // With no fixture, the test clears the hooks, dashboard, preferences path and appData fields
    // itself so later tests start clean.
    sessionHooks() = SessionHooks{};
    appData.mDashboard.reset();
    setPreferencesFile({});
    appData.mAppDocDir.clear();
    appData.mDeviceID.clear();
}

} // namespace
