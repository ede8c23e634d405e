// The side menu of the master window: its entries per form factor and connection, every entry
// reaching its page or action (fake page openers, a fake desktop handler and share sheet), the
// real browser, watchlist and about pages opened from the menu offscreen, the feedback e-mail, and
// the watchlist kept across a restart.

#include "app/aboutpage.h"
#include "app/connectionpage.h"
#include "app/menuactions.h"
#include "app/menuentries.h"
#include "app/pages.h"
#include "app/settings.h"
#include "chart/sidemenu.h"
#include "chart/syminfopage.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/translations.h"
#include "net/presenter.h"
#include "net/sessionhooks.h"
#include "platform/formfactor.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <set>

namespace {

// Records toasts, dialogs as "title: text", and opened URLs instead of showing anything. Every
// dialog answers 0 at once, so an action never waits on a user.
class RecordingPresenter : public Presenter {
public:
    void showToast(QString text, int /*milliseconds*/) override { toasts << text; }

    QCoro::Task<int> showDialog(QString title, QString text, QStringList /*buttons*/) override {
        dialogs << title + QStringLiteral(": ") + text;
        co_return 0;
    }

    void openUrl(QUrl url) override { opened << url; }

    QStringList toasts;
    QStringList dialogs;
    QList<QUrl> opened;
};

// Collects the untranslated title keys in menu order, so the comparison does not depend on the
// language.
QStringList keys(const std::vector<MenuEntry> &entries) {
    QStringList list;
    for (const MenuEntry &entry : entries) {
        list << entry.titleKey;
    }
    return list;
}

// Every page the fixture installs a fake opener for; TearDown installs an empty opener for each
// one again.
const QStringList PAGES{QString::fromLatin1(ACCOUNT_PAGE),       QString::fromLatin1(PAIRING_PAGE),
                        QString::fromLatin1(NOTIFICATIONS_PAGE), QString::fromLatin1(TRADES_PAGE),
                        QString::fromLatin1(ANALYTICS_PAGE),     QString::fromLatin1(BROWSER_PAGE),
                        QString::fromLatin1(WATCHLIST_PAGE),     QString::fromLatin1(ABOUT_PAGE),
                        QString::fromLatin1(CONNECTION_PAGE),    QString::fromLatin1(ALERTS_PAGE)};

// Fake page openers record the page name, and the fake desktop handler records each URL and
// returns mHandlerFound. The fake share handler records the text. The real handlers are kept so
// TearDown can put them back and one test can call the real share.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        allTranslations().setNewLanguage(QStringLiteral("en"));
        mPresenter = std::make_shared<RecordingPresenter>();
        installPresenter(mPresenter);
        for (const QString &page : PAGES) {
            installPageOpener(page, [this, page]() -> QCoro::Task<> {
                mOpened << page;
                co_return;
            });
        }
        mSavedHandler = desktopHandler();
        mSavedShare = shareHandler();
        desktopHandler() = [this](const QUrl &address) {
            mAddresses << address;
            return mHandlerFound;
        };
        shareHandler() = [this](const QString &text) { mShared << text; };
        appData.mDeviceID = QStringLiteral("device-1");
        appData.mToken.clear();
        appData.mManualLogin = true;
        appData.mMustUpgrade = false;
        // The topics are already present, so Notifications does not need to fetch them; the topics
        // test resets them to force a fetch.
        appData.mTopics = QStringList{QStringLiteral("news")};
    }

    void TearDown() override {
        // The subscription is dropped and the channel cleared before the fixture's socket is
        // destroyed with the fixture.
        disconnect();
        for (const QString &page : PAGES) {
            installPageOpener(page, {});
        }
        desktopHandler() = mSavedHandler;
        shareHandler() = mSavedShare;
        installPresenter({});
        setFormFactor(FormFactor::Desktop);
        appData.mDeviceID.clear();
        appData.mUserId.clear();
        appData.mEmail.clear();
        appData.mTopics.reset();
        appData.mManualLogin = false;
    }

    void connect() {
        // Being "connected" here only means appData.mChannel points at the fixture's socket, with
        // a subscription whose handler does nothing. The socket never opens.
        appData.mChannel = &mSocket;
        appData.mSubscription = QObject::connect(&mSocket, &QWebSocket::textMessageReceived, [](const QString &) {});
    }

    void disconnect() {
        QObject::disconnect(appData.mSubscription);
        appData.mChannel = nullptr;
    }

    // Runs the action; how often it closed the menu.
    int run(MenuAction action) {
        // Waits for the action's coroutine to finish and counts calls to the close callback; 0
        // means the menu stayed open.
        int closed = 0;
        QCoro::waitFor(runMenuAction(action, [&closed] { ++closed; }));
        return closed;
    }

    std::shared_ptr<RecordingPresenter> mPresenter;
    QStringList mOpened;
    QList<QUrl> mAddresses;
    QStringList mShared;
    // What the fake desktop handler returns; false stands for no program being found for the
    // address.
    bool mHandlerFound = true;
    DesktopHandler mSavedHandler;
    ShareHandler mSavedShare;
    QWebSocket mSocket;
};

} // namespace

// Phones and desktops, connected and not: which entries show, in menu order.
TEST(MenuEntriesTest, EntriesFollowTheFormFactorAndTheConnection) {
    struct Case {
        bool phone;
        bool connected;
        QStringList keys;
    };

    // A phone always shows account; only when connected does it add notification, trades and
    // desktop_app. A desktop shows alerts and connection, plus qr_code when not connected or
    // trades when connected. Every list ends with privacy, suggestion, share and about.
    const std::vector<Case> cases{
        {true, false, {"account", "syminfo", "Watchlist", "analytics", "privacy", "suggestion", "share", "about"}},
        {true,
         true,
         {"account", "syminfo", "Watchlist", "notification", "trades", "analytics", "desktop_app", "privacy",
          "suggestion", "share", "about"}},
        {false,
         false,
         {"syminfo", "Watchlist", "alerts", "analytics", "qr_code", "connection", "privacy", "suggestion", "share",
          "about"}},
        {false,
         true,
         {"syminfo", "Watchlist", "alerts", "trades", "analytics", "connection", "privacy", "suggestion", "share",
          "about"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(keys(menuEntries(c.phone, c.connected)), c.keys) << c.phone << c.connected;
        // The set is rebuilt for each case, so two entries may share an icon only if they never
        // appear in the same list.
        std::set<char32_t> icons;
        for (const MenuEntry &entry : menuEntries(c.phone, c.connected)) {
            EXPECT_TRUE(icons.insert(entry.icon).second) << "each entry its own icon: " << entry.titleKey.toStdString();
        }
    }
    allTranslations().setNewLanguage(QStringLiteral("en"));
    const std::vector<MenuEntry> desktop = menuEntries(false, false);
    // The Watchlist key is shown as written, while syminfo goes through the translation table's
    // menu group.
    EXPECT_EQ(menuTitle(desktop.at(1)), QStringLiteral("Watchlist")) << "shown as written";
    EXPECT_EQ(menuTitle(desktop.at(0)), text(u"menu", u"syminfo"));
}

// Each entry reaches its page, and closes the menu first.
TEST_F(MenuTest, EveryEntryOpensItsPage) {
    struct Case {
        MenuAction action;
        bool phone;
        bool connected;
        QString page;
    };

    // A signed-out phone is sent to the account page for notifications and trades. A desktop
    // always opens price alerts, and an unconnected desktop is sent to pairing for trades.
    const std::vector<Case> cases{
        {MenuAction::Account, true, false, QString::fromLatin1(ACCOUNT_PAGE)},
        {MenuAction::SymInfo, false, false, QString::fromLatin1(BROWSER_PAGE)},
        {MenuAction::Watchlist, false, true, QString::fromLatin1(WATCHLIST_PAGE)},
        {MenuAction::Notifications, true, true, QString::fromLatin1(NOTIFICATIONS_PAGE)},
        {MenuAction::Notifications, true, false, QString::fromLatin1(ACCOUNT_PAGE)},
        // A desktop's price alerts need no sign-in.
        {MenuAction::Notifications, false, false, QString::fromLatin1(ALERTS_PAGE)},
        {MenuAction::Notifications, false, true, QString::fromLatin1(ALERTS_PAGE)},
        {MenuAction::Trades, false, true, QString::fromLatin1(TRADES_PAGE)},
        {MenuAction::Trades, false, false, QString::fromLatin1(PAIRING_PAGE)},
        {MenuAction::Trades, true, false, QString::fromLatin1(ACCOUNT_PAGE)},
        {MenuAction::Analytics, false, false, QString::fromLatin1(ANALYTICS_PAGE)},
        {MenuAction::Pairing, false, false, QString::fromLatin1(PAIRING_PAGE)},
        {MenuAction::About, true, true, QString::fromLatin1(ABOUT_PAGE)},
        {MenuAction::Connection, false, true, QString::fromLatin1(CONNECTION_PAGE)},
    };
    appData.mEmail = QStringLiteral("user@example.com");
    for (const Case &c : cases) {
        // The form factor and the connection are set for each case, and mOpened is cleared, so
        // exactly one page must be recorded.
        setFormFactor(c.phone ? FormFactor::Phone : FormFactor::Desktop);
        if (c.connected) {
            connect();
        } else {
            disconnect();
        }
        mOpened.clear();
        // Each action calls the close callback exactly once.
        EXPECT_EQ(run(c.action), 1) << static_cast<int>(c.action);
        EXPECT_EQ(mOpened, QStringList{c.page}) << static_cast<int>(c.action) << c.phone << c.connected;
    }
}

// Signed out, the trades and notification entries explain why before leading to sign-in.
TEST_F(MenuTest, ActionsThatNeedASessionExplainWhy) {
    // In SetUp's state (desktop, not connected, no token), Trades shows a dialog first. A phone's
    // Notifications does the same, and each dialog ends with its own login message.
    run(MenuAction::Trades);
    setFormFactor(FormFactor::Phone);
    run(MenuAction::Notifications);
    setFormFactor(FormFactor::Desktop);
    ASSERT_EQ(mPresenter->dialogs.size(), 2);
    EXPECT_TRUE(mPresenter->dialogs[0].endsWith(text(u"msg", u"trades_login_error")));
    EXPECT_TRUE(mPresenter->dialogs[1].endsWith(text(u"msg", u"notification_login_error")));
    // Without a device id, Pairing opens nothing and shows an error dialog instead.
    appData.mDeviceID.clear();
    mOpened.clear();
    run(MenuAction::Pairing);
    EXPECT_TRUE(mOpened.isEmpty());
    EXPECT_TRUE(mPresenter->dialogs.back().endsWith(QStringLiteral("Failed to identify the PC")));
    // With an upgrade required, Account leaves the menu open and opens one URL; the flag is
    // cleared afterwards so the fixture state is restored.
    appData.mMustUpgrade = true;
    EXPECT_EQ(run(MenuAction::Account), 0) << "the menu stays open";
    EXPECT_EQ(mPresenter->opened.size(), 1) << "the store page";
    appData.mMustUpgrade = false;
}

// While the topics are being fetched a second tap on the entry does nothing; the first opens the
// page once they arrive.
TEST_F(MenuTest, ASecondNotificationTapWhileTopicsLoadDoesNothing) {
    setFormFactor(FormFactor::Phone);
    connect();
    // Clearing the topics forces Notifications to fetch them. The hook waits on a single-shot
    // timer that has not started yet, so the first tap stays suspended until the test starts it.
    appData.mTopics.reset();
    QTimer arrival;
    arrival.setSingleShot(true);
    sessionHooks().getTopics = [&arrival]() -> QCoro::Task<bool> {
        co_await qCoro(&arrival, &QTimer::timeout);
        appData.mTopics = QStringList{QStringLiteral("news")};
        co_return true;
    };
    int closed = 0;
    // The first tap is started detached and is parked inside the topics fetch.
    startDetached(runMenuAction(MenuAction::Notifications, [&closed] { ++closed; }), QStringLiteral("first tap"));
    // A second tap while the fetch is pending returns at once: it does not close the menu, open a
    // page or show a dialog.
    EXPECT_EQ(run(MenuAction::Notifications), 0);
    EXPECT_TRUE(mOpened.isEmpty());
    EXPECT_TRUE(mPresenter->dialogs.isEmpty());
    // start(0) fires the timer on the next event-loop turn. The parked tap then stores the topics,
    // opens the page once and closes the menu once.
    arrival.start(0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mOpened.isEmpty(); }));
    EXPECT_EQ(mOpened, QStringList{QString::fromLatin1(NOTIFICATIONS_PAGE)});
    EXPECT_EQ(closed, 1);
    // sessionHooks is shared state, so the hook is removed before the next test.
    sessionHooks().getTopics = nullptr;
}

// The policy page, the feedback e-mail and the share text go to the desktop's handlers with the
// right address; without a mail program the user is told.
TEST_F(MenuTest, ActionsHandTheRightAddressToTheDesktop) {
    // Privacy goes to the desktop handler as the site address plus the policy path. The terms and
    // chat launchers, called directly, go the same way.
    EXPECT_EQ(run(MenuAction::Privacy), 1);
    ASSERT_EQ(mAddresses.size(), 1);
    EXPECT_EQ(mAddresses[0], QUrl(siteAddress().toString() + QStringLiteral("/blog/tessaro-privacy-policy")));
    launchTermsOfService();
    EXPECT_EQ(mAddresses.back().path(), QStringLiteral("/blog/tessaro-terms-of-services"));
    launchSkype();
    EXPECT_EQ(mAddresses.back().toString(), QStringLiteral("skype:") + supportChat() + QStringLiteral("?chat"));

    // The user id and e-mail feed the mailto body, which must equal feedbackBody(). With the
    // subject "Feedback" and a handler that succeeds, no dialog appears.
    appData.mUserId = QStringLiteral("42");
    appData.mEmail = QStringLiteral("trader@example.com");
    run(MenuAction::Feedback);
    const QUrl mail = mAddresses.back();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), supportEmail());
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Feedback"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), feedbackBody());
    EXPECT_TRUE(mPresenter->dialogs.isEmpty());

    // With no program found for the address, the feedback action tells the user through a dialog.
    mHandlerFound = false;
    run(MenuAction::Feedback);
    ASSERT_EQ(mPresenter->dialogs.size(), 1);
    EXPECT_TRUE(mPresenter->dialogs[0].endsWith(text(u"msg", u"no_email_app")));

    // When the handler fails, the terms link is copied to the clipboard and a toast repeats it.
    launchTermsOfService();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), termsOfServiceAddress().toString())
        << "copied when nothing opens it";
    ASSERT_FALSE(mPresenter->toasts.isEmpty());
    EXPECT_EQ(mPresenter->toasts.back(), text(u"msg", u"link_copied").arg(termsOfServiceAddress().toString()));

    // The share handler gets one text: a title line and then a store address line, three lines in
    // all.
    run(MenuAction::Share);
    ASSERT_EQ(mShared.size(), 1);
    EXPECT_TRUE(mShared[0].startsWith(QStringLiteral("Tessaro - Stock and Forex\nhttps://play.google.com/")));
    EXPECT_EQ(mShared[0].count(QLatin1Char('\n')), 2);
}

// The program's own share puts the text on the clipboard and says so.
TEST_F(MenuTest, ShareSaysTheTextIsOnTheClipboard) {
    // mSavedShare holds the program's own share handler as it was before SetUp replaced it.
    // Calling it directly copies the text to the clipboard and shows one toast.
    mSavedShare(shareText());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shareText());
    ASSERT_EQ(mPresenter->toasts.size(), 1);
    EXPECT_EQ(mPresenter->toasts.front(), QStringLiteral("Copied to the clipboard"));
}

// The body: the "bug" text, the OS line, "12" + the user id, "ACC:" + the e-mail, in that order.
TEST_F(MenuTest, TheFeedbackBodyCarriesTheAccountInOrder) {
    appData.mUserId = QStringLiteral("42");
    appData.mEmail = QStringLiteral("trader@example.com");
    const QString body = feedbackBody();
    EXPECT_TRUE(body.startsWith(text(u"msg", u"bug") + QStringLiteral("\nOS:")));
    const qsizetype os = body.indexOf(QStringLiteral("\nOS:"));
    // The line "12" joined to the user id 42 reads "1242" and must sit between the OS line and the
    // account line.
    const qsizetype id = body.indexOf(QStringLiteral("\n1242\n"));
    const qsizetype account = body.indexOf(QStringLiteral("ACC:trader@example.com"));
    EXPECT_LT(os, id);
    EXPECT_LT(id, account);
    EXPECT_TRUE(body.endsWith(QStringLiteral("ACC:trader@example.com")));
    // With no user id and no e-mail, neither the "12" line nor the "ACC:" line appears.
    appData.mUserId.clear();
    appData.mEmail.clear();
    EXPECT_FALSE(feedbackBody().contains(QStringLiteral("12")));
    EXPECT_FALSE(feedbackBody().contains(QStringLiteral("ACC:")));
}

// Through the real menu: the installed entries open the real browser, watchlist and about pages
// over the host, and each closes the menu.
TEST_F(MenuTest, TheMenuOpensTheRealPagesOverTheHost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The real pages get a temporary document folder, which is cleared at the end of the test.
    appData.mAppDocDir = dir.path();
    QWidget host;
    host.resize(800, 600);
    host.show();
    // Installing the side menu on the host makes its entries open real pages over it. The end of
    // the test removes the page openers and the menu source again.
    installSideMenu(&host);
    SideMenu menu(nullptr);
    int closed = 0;
    menu.onClose = [&closed] { ++closed; };
    menu.setEntries(sideMenuEntries());
    QStringList titles;
    for (const SideMenuEntry &entry : menu.entries()) {
        titles << entry.title;
    }
    // Finds an entry's row by its visible title, activates it, then processes events so the opened
    // page is built before the checks.
    const auto activate = [&](const QString &title) {
        const qsizetype row = titles.indexOf(title);
        ASSERT_GE(row, 0) << title.toStdString();
        menu.activate(static_cast<int>(row));
        QCoreApplication::processEvents();
    };
    activate(text(u"menu", u"syminfo"));
    EXPECT_NE(host.findChild<SymInfo *>(), nullptr);
    activate(QStringLiteral("Watchlist"));
    EXPECT_NE(host.findChild<WatchList *>(), nullptr);
    // The about page is opened before the connection page but checked after it, so both pages
    // exist at the same moment; four activations mean four closes.
    activate(text(u"menu", u"about"));
    activate(text(u"menu", u"connection"));
    EXPECT_NE(host.findChild<ConnectionPage *>(), nullptr);
    auto *about = host.findChild<AboutPage *>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(closed, 4);
    QStringList texts;
    for (const QLabel *label : about->findChildren<QLabel *>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Tessaro v") + aboutVersion()));
    EXPECT_TRUE(texts.contains(QStringLiteral("Build ") + aboutBuild()));
    // One label must name Qt and mention its LGPL licence.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("Qt ")) && t.contains("LGPL");
    }));
    for (const QString &page : PAGES) {
        installPageOpener(page, {});
    }
    installSideMenuSource({});
    appData.mAppDocDir.clear();
}
