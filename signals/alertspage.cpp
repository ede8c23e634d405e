/*
 * Builds the alerts page: a title bar over tabs, with price alerts always and indicator alerts
 * only when the app is connected and has topics. Otherwise a notice stands in the indicator tab.
 */
#include "signals/alertspage.h"

#include "core/appdata.h"
#include "core/translations.h"
#include "signals/notificationspage.h"
#include "signals/pricealertstab.h"
#include "signals/screenparts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

AlertsPage::AlertsPage(QWidget *home)
    : mTabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("AlertsPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleBar(text(u"menu", u"alerts"), this));
    layout->addWidget(mTabs, 1);
    auto *prices = new PriceAlertsTab(home, mTabs);
    // Opening a firing from the price tab closes this page.
    connect(prices, &PriceAlertsTab::firingOpened, this, &QWidget::close);
    mTabs->addTab(prices, text(u"menu", u"price_alerts"));
    if (appData.isConnected() && appData.mTopics) {
        mIndicators = new NotificationsPage(mTabs);
        // When the indicators page closes, the whole alerts page closes with it.
        connect(mIndicators, &NotificationsPage::closed, this, &QWidget::close);
        mTabs->addTab(mIndicators, text(u"menu", u"indicator_alerts"));
    } else {
        auto *notice = new QLabel(text(u"msg", u"notification_login_error"), mTabs);
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        notice->setMargin(16);
        mTabs->addTab(notice, text(u"menu", u"indicator_alerts"));
    }
}

void AlertsPage::closeEvent(QCloseEvent *event) {
    // mIndicators is null when the notice took its place; closePage runs before the base close.
    if (mIndicators) {
        mIndicators->closePage();
    }
    QWidget::closeEvent(event);
}
