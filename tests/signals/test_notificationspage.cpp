/*
 * Tests the notifications page through its widgets, and checks target typing and rule lines on
 * TopicInfo directly. The fixture builds on TopicsServer, installs a presenter that records what
 * it is given, captures stored preferences in a map and shows an active home window. It then opens
 * the page as a coroutine task. The tests drive cards by swipes, key clicks and taps. Preference
 * changes apply at once, but topic changes reach the server and the push service only when the
 * page closes, and closing also ends the opener's task.
 */
#include "net/presenter.h"
#include "net/sessionhooks.h"
#include "signals/notificationcard.h"
#include "signals/notificationediting.h"
#include "signals/notificationspage.h"
#include "topicserver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <map>

namespace {

// Records toasts and opened URLs in call order so tests can compare them, and answers every dialog
// with -1 without showing anything.
class ToastPresenter : public Presenter {
public:
    // The duration argument is ignored; only the text is kept.
    void showToast(QString text, int) override { mToasts << text; }

    QCoro::Task<int> showDialog(QString, QString, QStringList) override { co_return -1; }

    void openUrl(QUrl url) override { mUrls << url.toString(); }

    QStringList mToasts;
    QStringList mUrls;
};

class NotificationsPageTest : public TopicsServer {
protected:
    // The base setup runs first, so the presenter and hook are installed over a fresh server. The
    // window must be active before any test runs, so focus and key events reach the page's fields.
    void SetUp() override {
        TopicsServer::SetUp();
        installPresenter(mPresenter);
        // Preferences land in mPreferences instead of being stored; a later value for the same key
        // overwrites the earlier one.
        sessionHooks().storePreference = [this](const QString &key, const QString &value) {
            mPreferences[key] = value;
        };
        mHome.resize(900, 700);
        mHome.show();
        mHome.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mHome));
    }

    void TearDown() override {
        // Hooks and presenter are reset in the reverse order of SetUp, so no test sees the
        // previous test's captures.
        sessionHooks() = SessionHooks{};
        installPresenter({});
        TopicsServer::TearDown();
    }

    NotificationsPage *open() {
        // The task is kept in mOpening so it outlives this call; its readiness is the sign that
        // the page has closed. The page is looked up right after the task starts, so it must exist
        // before the coroutine first suspends; nullptr means no page was made.
        mOpening = std::make_unique<QCoro::Task<>>(openNotificationsPage(&mHome));
        return mHome.findChild<NotificationsPage *>();
    }

    // Drags the card's frame sideways by dx with the left button held, in two steps; each position
    // is given in the frame's coordinates of the moment, as the frame moves under the pointer.
    static void swipe(NotificationCard *card, int dx) {
        auto *frame = card->findChild<QFrame *>(QStringLiteral("NotificationCardFrame"));
        const QPointF start(20, 10);
        const auto send = [frame](QEvent::Type type, QPointF cardPoint, Qt::MouseButton button, Qt::MouseButtons held) {
            // Converts a card point to the frame's own coordinates using the frame's current x.
            // For dx = -500 the frame sits at -250 after the move, so the release at card x -480
            // is sent at local x -230, the same local point as the move.
            const QPointF local = cardPoint - QPointF(frame->x(), 0);
            QMouseEvent event(type, local, frame->mapToGlobal(local), button, held, Qt::NoModifier);
            QApplication::sendEvent(frame, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(dx / 2, 0), Qt::NoButton, Qt::LeftButton);
        // Integer halving: dx = 20 expects x 10, dx = -500 expects x -250.
        EXPECT_EQ(frame->x(), dx / 2) << "the card follows the pointer";
        send(QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::LeftButton, Qt::NoButton);
        // Lets work posted by the release run before the caller counts the cards.
        QCoreApplication::processEvents();
    }

    static void tapSuggestion(NotificationCard *card, const QString &text) {
        QListWidget *list = card->suggestions();
        QCoreApplication::processEvents(); // the list shown a moment ago is laid out
        // An ASSERT here only leaves this helper, and the calling test goes on with a recorded
        // failure.
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // Clicks the centre of the item's rectangle, given in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    }

    std::shared_ptr<ToastPresenter> mPresenter = std::make_shared<ToastPresenter>();
    std::map<QString, QString> mPreferences;
    QWidget mHome;
    std::unique_ptr<QCoro::Task<>> mOpening;
};

TEST_F(NotificationsPageTest, EditsAreStoredOnceWhenThePageCloses) {
    appData.mTopics =
        QStringList{QStringLiteral("vnsignals"), QStringLiteral(".VNM_m30.Trend"), QStringLiteral(".FPT_H1.RSI_70")};
    appData.mSignalsNotiOption = false;
    NotificationsPage *page = open();
    ASSERT_NE(page, nullptr);
    // Three topics give two cards: only the two dotted topics are alerts, while "vnsignals" is
    // not.
    ASSERT_EQ(page->cards().size(), 2u);

    swipe(page->cards().front(), 20);
    EXPECT_EQ(page->cards().size(), 2u) << "a short drag snaps back";
    // A long drag deletes the front card, the VNM m30 trend alert, and the toast shows its display
    // text with "(deleted)".
    swipe(page->cards().front(), -500);
    ASSERT_EQ(page->cards().size(), 1u);
    EXPECT_EQ(mPresenter->mToasts, QStringList{QStringLiteral("VNM m30: Trend reversal (deleted)")});

    NotificationCard *rsi = page->cards().front();
    rsi->targetField()->clear();
    rsi->targetField()->setFocus(); // so that the tap below moves the focus, as a real one does
    ASSERT_TRUE(rsi->targetField()->hasFocus());
    QTest::keyClicks(rsi->targetField(), QStringLiteral("35"));
    EXPECT_EQ(rsi->suggestions()->item(0)->text(), QStringLiteral("35")) << "the typed number comes first";
    // Typing alone leaves the alert without a raw topic, so it would be dropped if the page closed
    // now.
    EXPECT_FALSE(page->alerts().front()->getRaw()) << "unconfirmed until a suggestion is tapped";
    tapSuggestion(rsi, QStringLiteral("35"));
    EXPECT_EQ(page->alerts().front()->getRaw(), QStringLiteral(".FPT_H1.RSI_35"));
    EXPECT_TRUE(rsi->suggestions()->isHidden());

    // The added card goes to the back, after the remaining RSI card.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("addAlert")), Qt::LeftButton);
    ASSERT_EQ(page->cards().size(), 2u);
    NotificationCard *added = page->cards().back();
    QTest::keyClicks(added->symbolField(), QStringLiteral("vnm"));
    EXPECT_EQ(added->symbolField()->text(), QStringLiteral("VNM")) << "the only match takes its spelling";
    added->timeframeChooser()->setCurrentText(QStringLiteral("H1"));
    // Only symbol and timeframe were set, yet the raw topic names Trend, which shows the new
    // alert's indicator is Trend.
    EXPECT_EQ(page->alerts().back()->getRaw(), QStringLiteral(".VNM_H1.Trend"));

    // The signals check box is found by its translated label rather than by an object name.
    for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
        if (box->text() == text(u"msg", u"signals")) {
            box->click();
        }
    }
    EXPECT_TRUE(appData.mSignalsNotiOption) << "at once";
    EXPECT_EQ(mPreferences[QStringLiteral("signalsOption")], QStringLiteral("true"));
    EXPECT_EQ(setTopicsRequests(), 0) << "nothing is sent while the page is open";
    EXPECT_TRUE(mPush->mCalls.isEmpty());

    page->findChild<QToolButton *>(QStringLiteral("closeNotifications"))->click();
    // Non-alert topics come first, with "signals" now after "vnsignals", followed by the alerts in
    // card order. The request carries "tok|" and the topics joined by ';'.
    const QStringList expected{QStringLiteral("vnsignals"), QStringLiteral("signals"), QStringLiteral(".FPT_H1.RSI_35"),
                               QStringLiteral(".VNM_H1.Trend")};
    EXPECT_TRUE(waitUntil([&] { return stored() == QStringList{QStringLiteral("tok|") + expected.join(u';')}; }));
    EXPECT_EQ(setTopicsRequests(), 1);
    EXPECT_EQ(appData.mTopics, expected);
    // Subscriptions for new topics come first, in stored order, then unsubscriptions for the
    // removed ones in their old order. "vnsignals" is unchanged, so it has no call.
    EXPECT_EQ(mPush->mCalls, (QStringList{QStringLiteral("+signals"), QStringLiteral("+.FPT_H1.RSI_35"),
                                          QStringLiteral("+.VNM_H1.Trend"), QStringLiteral("-.VNM_m30.Trend"),
                                          QStringLiteral("-.FPT_H1.RSI_70")}));
    EXPECT_TRUE(mOpening->isReady()) << "the opener's wait ends with the page";
}

TEST_F(NotificationsPageTest, AnAlertLeftUnconfirmedIsDroppedAndAnUntouchedPageSendsNothing) {
    appData.mTopics =
        QStringList{QStringLiteral("signals"), QStringLiteral("vnsignals"), QStringLiteral(".VNM_m30.Trend")};
    NotificationsPage *page = open();
    ASSERT_NE(page, nullptr);
    page->findChild<QToolButton *>(QStringLiteral("closeNotifications"))->click();
    // The closed page is destroyed through deferred deletion, so those events are delivered before
    // looking for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mHome.findChild<NotificationsPage *>(), nullptr) << "a closed page goes";
    EXPECT_TRUE(mPush->mCalls.isEmpty());
    EXPECT_EQ(setTopicsRequests(), 0);

    page = open();
    // Typing into the symbol field leaves this alert without a raw topic, so closing drops it.
    // That yields one request whose only push call is the alert's unsubscription.
    QTest::keyClicks(page->cards().front()->symbolField(), QStringLiteral("X"));
    page->findChild<QToolButton *>(QStringLiteral("closeNotifications"))->click();
    EXPECT_TRUE(waitUntil([&] { return setTopicsRequests() == 1; }));
    EXPECT_EQ(mPush->mCalls, QStringList{QStringLiteral("-.VNM_m30.Trend")});
    EXPECT_EQ(appData.mTopics, (QStringList{QStringLiteral("signals"), QStringLiteral("vnsignals")}));
}

TEST_F(NotificationsPageTest, NoticesAndAnEmptyConfiguration) {
    appData.mTopics = QStringList{QStringLiteral(".VNM_m30.Trend")};
    // With no topic configuration the page shows no alert section, though the stored list still
    // holds an alert.
    appData.mTopicConfig.clear();
    NotificationsPage *page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->cards().empty()) << "no alert section without a configuration";
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("addAlert")), nullptr);
    bool loginNotice = false;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        loginNotice =
            loginNotice || (label->isVisibleTo(page) && label->text() == text(u"msg", u"notification_login_error"));
    }
    EXPECT_TRUE(loginNotice) << "signed out: the live connection is down";
    // Closes through the page's own method rather than the close button.
    page->closePage();
}

TEST_F(TopicFixture, TypingATargetFollowsTheOfferedTargets) {
    TopicInfo rsi(QStringLiteral(".VNM_m30.RSI_70"));
    bool typedFirst = false;
    // RSI offers 70 and 30; typedFirst tracks whether the front entry is one that was typed.
    typeTarget(rsi, QStringLiteral("7"), typedFirst);
    typeTarget(rsi, QStringLiteral("75"), typedFirst);
    EXPECT_EQ(rsi.mTargets, (QStringList{QStringLiteral("75"), QStringLiteral("70"), QStringLiteral("30")}))
        << "the number typed replaces the one typed before";
    EXPECT_TRUE(rsi.mUnconfirmed);
    // A non-number removes the typed entry and leaves only the offered targets.
    typeTarget(rsi, QStringLiteral("abc"), typedFirst);
    EXPECT_EQ(rsi.mTargets, (QStringList{QStringLiteral("70"), QStringLiteral("30")}));
    // A number already offered is not added again, so the list keeps two entries.
    typeTarget(rsi, QStringLiteral("30"), typedFirst);
    EXPECT_EQ(rsi.mTargets, (QStringList{QStringLiteral("70"), QStringLiteral("30")})) << "offered once";

    TopicInfo std(QStringLiteral(".VNM_m30.STD_1"));
    ASSERT_TRUE(std.mTargets.isEmpty());
    std.mUnconfirmed = true;
    typeTarget(std, QStringLiteral("2.5"), typedFirst);
    EXPECT_FALSE(std.mUnconfirmed) << "nothing offered: the typed number is the target";
    EXPECT_EQ(std.getRaw(), QStringLiteral(".VNM_m30.STD_2.5"));
    EXPECT_EQ(ruleLine(std), QStringLiteral("Rule: Standard Deviation(40) crosses 2.5"));
    EXPECT_EQ(ruleLine(TopicInfo(QStringLiteral(".VNM_m30.Trend"))), QStringLiteral("Rule: Trend reversal"));
    EXPECT_EQ(ruleLine(TopicInfo(QStringLiteral(".VNM_m30.MA20_MA20x2"))),
              QStringLiteral("Rule: MA20x2 crosses twice of last 20 bars volume average"));
}

} // namespace
