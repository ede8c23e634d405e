// Price alerts on symbols that no window shows, against the development server: the watch keeps
// such a symbol live so its alert fires, and past the symbol limit the alerts page says so.

#include "../net/sessionfixture.h"
#include "core/symbol.h"
#include "core/translations.h"
#include "crossinglevel.h"
#include "net/livebarwatch.h"
#include "net/session.h"
#include "net/symbolloader.h"
#include "net/symbolwatch.h"
#include "signals/alertannouncer.h"
#include "signals/alertbook.h"
#include "signals/alertspage.h"
#include "signals/pushbanner.h"

#include <QTableWidget>
#include <QWidget>

namespace {

class AlertWatchTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        allTranslations().setNewLanguage(QStringLiteral("en"));
        mHome.resize(900, 600);
        installPushBanner(&mHome);
        installSymbolLoader();
    }

    void TearDown() override {
        installLiveBarListener(nullptr);
        alertBook().setKeepLive({}); // lets the watched symbols go while their folder exists
        symbolWatch().setLimit(std::nullopt);
        SessionFixture::TearDown();
        alertBook().load();
    }

    static PriceAlert alertOn(const QString &symbol, double price) {
        PriceAlert alert;
        alert.mSymbol = symbol;
        alert.mPrice = price;
        return alert;
    }

    static bool watching(const QString &name) {
        const std::vector<Symbol *> symbols = appData.symbols();
        return std::any_of(symbols.begin(), symbols.end(),
                           [&name](const Symbol *s) { return s->mName == name && s->mWindow == nullptr; });
    }

    QWidget mHome;
};

TEST_F(AlertWatchTest, AnAlertOnASymbolWithoutAWindowFires) {
    startServer();
    const auto level = levelCrossedAtTheEnd(mServer.port(), QStringLiteral("VNM"));
    ASSERT_TRUE(level.has_value());
    chartWith(QStringLiteral("FPT"));
    installPriceAlerts(&mHome, QDBusConnection(QStringLiteral("no bus")));
    alertBook().add(alertOn(QStringLiteral("VNM"), *level));
    EXPECT_TRUE(watching(QStringLiteral("VNM")));
    EXPECT_FALSE(alertBook().overLimit(QStringLiteral("VNM")));

    ASSERT_TRUE(QCoro::waitFor(authenTo(host(), {}, QStringLiteral("E"))));
    ASSERT_TRUE(waitUntil([] { return !alertBook().log().entries().empty(); }, 15000));
    EXPECT_EQ(alertBook().log().entries()[0].mSymbol, QStringLiteral("VNM"));
    EXPECT_TRUE(pushBanner()->text().startsWith(QStringLiteral("VNM crosses ")));
    // A "once" alert that fired wants its symbol no more: it is let go on a later turn of the loop.
    EXPECT_TRUE(waitUntil([] { return !watching(QStringLiteral("VNM")); }, 5000));
}

TEST_F(AlertWatchTest, PastTheSymbolLimitTheAlertSaysSo) {
    startServer();
    chartWith(QStringLiteral("FPT"));
    symbolWatch().setLimit(2);
    installPriceAlerts(&mHome, QDBusConnection(QStringLiteral("no bus")));
    alertBook().add(alertOn(QStringLiteral("FPT"), 90)); // shown in a window: within the limit
    alertBook().add(alertOn(QStringLiteral("VNM"), 60));
    alertBook().add(alertOn(QStringLiteral("HPG"), 30));
    EXPECT_FALSE(alertBook().overLimit(QStringLiteral("FPT")));
    EXPECT_FALSE(alertBook().overLimit(QStringLiteral("VNM")));
    EXPECT_TRUE(alertBook().overLimit(QStringLiteral("HPG")));
    EXPECT_FALSE(watching(QStringLiteral("HPG")));

    AlertsPage page(&mHome);
    auto *table = page.findChild<QTableWidget *>(QStringLiteral("alertTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("HPG"));
    EXPECT_EQ(table->item(2, 6)->text(), text(u"msg", u"alert_over_limit"));
    EXPECT_TRUE(table->item(1, 6)->text().isEmpty());

    // Switching another alert off makes room.
    PriceAlert vnm = *alertBook().find(alertBook().alerts()[1].mId);
    vnm.mEnabled = false;
    alertBook().update(vnm);
    EXPECT_FALSE(alertBook().overLimit(QStringLiteral("HPG")));
    EXPECT_TRUE(watching(QStringLiteral("HPG")));
}

} // namespace
