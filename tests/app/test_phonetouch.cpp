// Every page in the phone form factor on a 412 px wide screen: each visible button, check box,
// chooser and field is big enough for a finger (44 x 44 px; fields 44 px high) and shows its whole
// label, so a crowded row wraps instead of cutting "Target" down to "Tar…".

#include "../chart/touchcheck.h"
#include "accountfixture.h"
#include "app/aboutpage.h"
#include "app/account.h"
#include "app/connectionpage.h"
#include "app/shortcutspage.h"
#include "chart/apptheme.h"
#include "chart/syminfopage.h"
#include "chart/titlebar.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/translations.h"
#include "pagecases.h"
#include "platform/formfactor.h"
#include "signals/analyticslist.h"
#include "signals/notificationcard.h"
#include "signals/notificationspage.h"
#include "signals/tradeslist.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr int PHONE_WIDTH = 412;
constexpr int PHONE_HEIGHT = 915;

class PhoneTouchTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        setFormFactor(FormFactor::Phone);
        applyTheme(Theme::Light);
        appData.mTopicConfig = {{QStringLiteral("RSI(20)"), {QStringLiteral("RSI_70"), QStringLiteral("RSI_30")}},
                                {QStringLiteral("Trend"), {QStringLiteral("Trend")}}};
        appData.mTopicOrder = {QStringLiteral("RSI(20)"), QStringLiteral("Trend")};
        appData.mTopics = QStringList{QStringLiteral(".FPT_H1.RSI_70"), QStringLiteral(".VNM_m30.Trend")};
        // The host gets the size of a phone screen before any page is opened, so each page is laid
        // out at the width it is later measured against.
        mHost.resize(PHONE_WIDTH, PHONE_HEIGHT);
        mHost.show();
    }

    void TearDown() override {
        appData.mTopicConfig.clear();
        appData.mTopicOrder.clear();
        // The topics are reset rather than cleared, unlike the topic config and order above.
        appData.mTopics.reset();
        // Puts back the desktop form factor and light theme before the base fixture tears down, so
        // later tests do not start in phone mode.
        setFormFactor(FormFactor::Desktop);
        applyTheme(Theme::Light);
        AccountFixture::TearDown();
    }
};

TEST_F(PhoneTouchTest, EveryControlOfEveryPageIsFingerSizedAndShowsItsWholeLabel) {
    for (const PageCase &page : everyPage()) {
        QWidget *screen = page.open(mHost);
        // Processing events first lets the new page finish its layout, so sizes are measured after
        // it settles.
        QApplication::processEvents();
        EXPECT_LE(screen->width(), PHONE_WIDTH) << page.name;
        const touchcheck::Faults faults = touchcheck::pageFaults(*screen);
        // A page with no measured controls would pass the fault check with nothing checked, so at
        // least one control must have been measured.
        EXPECT_GT(faults.measured, 0) << page.name << " has controls to measure";
        for (const std::string &fault : faults.lines) {
            ADD_FAILURE() << page.name << ": " << fault;
        }
        // The guard covers a close that deletes the page itself: the pointer then reads null, and
        // deleting null does nothing, so the page is never freed twice.
        const QPointer<QWidget> open(screen);
        screen->close();
        delete open.data();
    }
}

// Every page's title bar has one height, one title font and one back arrow.
TEST_F(PhoneTouchTest, EveryPageHasTheSameTitleBar) {
    std::optional<QFont> titleFont;
    for (const PageCase &page : everyPage()) {
        QWidget *screen = page.open(mHost);
        QApplication::processEvents();
        const QList<QWidget *> bars = screen->findChildren<QWidget *>(QStringLiteral("titleBar"));
        ASSERT_EQ(bars.size(), 1) << page.name;
        EXPECT_EQ(bars.front()->height(), TITLE_BAR_PX) << page.name;
        EXPECT_EQ(bars.front()->mapTo(screen, QPoint()), QPoint()) << page.name << ": the bar tops the page";
        EXPECT_EQ(bars.front()->width(), screen->width()) << page.name;
        const auto *title = bars.front()->findChild<QLabel *>(QStringLiteral("title"));
        ASSERT_NE(title, nullptr) << page.name;
        // The first page's title font becomes the reference, and every later page must match its
        // pixel size and boldness.
        if (!titleFont) {
            titleFont = title->font();
        }
        EXPECT_EQ(title->font().pixelSize(), titleFont->pixelSize()) << page.name;
        EXPECT_EQ(title->font().bold(), titleFont->bold()) << page.name;
        const QPointer<QWidget> open(screen);
        screen->close();
        delete open.data();
    }
}

// The alert with a crossing rule has all five editors; on a phone they need two lines.
TEST_F(PhoneTouchTest, AnAlertRowWithATargetWrapsOntoTwoLines) {
    // With the two topics from SetUp, the notifications page shows two alert cards.
    auto *page = placedOverHost(new NotificationsPage(&mHost));
    QApplication::processEvents();
    const auto cards = page->findChildren<NotificationCard *>();
    ASSERT_EQ(cards.size(), 2);
    // Takes whichever card shows its target field; if neither does, the next assertion fails.
    NotificationCard *crossing = cards[0]->targetField()->isVisibleTo(page) ? cards[0] : cards[1];
    ASSERT_TRUE(crossing->targetField()->isVisibleTo(page));
    const QLineEdit *symbol = crossing->symbolField();
    const QLineEdit *target = crossing->targetField();
    // The target's top lies at or below the bottom of the symbol field only when the row has
    // wrapped onto a second line.
    EXPECT_GE(target->mapTo(crossing, QPoint()).y(), symbol->mapTo(crossing, QPoint()).y() + symbol->height());
    EXPECT_LE(crossing->width(), PHONE_WIDTH);
    // An empty fault text means the target field passes the finger-size check on the second line.
    EXPECT_EQ(touchcheck::controlFault(*target), "");
    delete page;
}

} // namespace
