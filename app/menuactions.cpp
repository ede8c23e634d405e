/*
 * Carries out the side menu's entries and opens the site, mail and chat addresses they lead to.
 * runMenuAction sends each MenuAction to a coroutine that checks the connection, the token and the
 * form factor in appData, may alert or sign in first, then calls closeMenu and opens a named page
 * through openPage. installSideMenu registers openers for four page names and a menu source that
 * rebuilds the entries on every request. Addresses go through the replaceable desktopHandler, and
 * openOrCopy copies any address it refuses to the clipboard.
 */
#include "menuactions.h"

#include "app/aboutpage.h"
#include "app/connectionpage.h"
#include "app/pages.h"
#include "chart/sidemenu.h"
#include "chart/syminfopage.h"
#include "chart/watchlistpage.h"
#include "core/appdata.h"
#include "core/detached.h"
#include "core/logging.h"
#include "core/translations.h"
#include "net/presenter.h"
#include "net/session.h"
#include "net/sessionhooks.h"
#include "net/versioncheck.h"
#include "platform/deviceinfo.h"
#include "platform/formfactor.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace {

const QString PRIVACY_PATH = QStringLiteral("/blog/tessaro-privacy-policy");
const QString TERMS_PATH = QStringLiteral("/blog/tessaro-terms-of-services");

QString errorTitle() {
    return QStringLiteral("\u26A0 ") + text(u"caption", u"error");
}

// The key is taken by value so the coroutine frame keeps its own copy; the task completes when the
// user acknowledges the alert.
QCoro::Task<> alertError(QString key) {
    co_await ackAlert(errorTitle(), text(u"msg", key));
}

// Only logs: openOrCopy has already copied the address and shown its toast, so what names the page
// in the log alone.
void openWithHandler(const QUrl &address, const char *what) {
    if (!openOrCopy(address)) {
        spdlog::info("no program opened the {}", what);
    }
}

// setPath replaces whatever path siteAddress carried, while the scheme and host stay.
QUrl pageOfSite(const QString &path) {
    QUrl address = siteAddress();
    address.setPath(path);
    return address;
}

QCoro::Task<> openAccount(std::function<void()> closeMenu) {
    // An upgrade demand comes before everything else and returns before closeMenu, so the menu
    // stays open behind the store page. Any platform other than Android gets the Ios store page.
    if (appData.mMustUpgrade) {
        co_await ackAlert(text(u"msg", u"upgrade"), text(u"msg", u"must_upgrade"));
        presenter()->openUrl(
            storePage(packagePlatform() == PackagePlatform::Android ? PackagePlatform::Android : PackagePlatform::Ios));
        co_return;
    }
    closeMenu();
    // With a stored token, no manual login and no session, the account page opens only after logIn
    // has completed.
    if (!appData.mManualLogin && !appData.isConnected() && !appData.mToken.isEmpty()) {
        co_await logIn();
    }
    co_await openPage(QString::fromLatin1(ACCOUNT_PAGE));
}

// A desktop's alerts page holds its price alerts, which need no sign-in; the indicator alerts
// show there once the topics are loaded.
QCoro::Task<> openDesktopAlerts(std::function<void()> closeMenu) {
    // mTopicsBusy keeps a second tap from starting another load while the first awaits. A missing
    // hook or an offline session skips the load and still opens the page.
    if (appData.isConnected() && !appData.mTopics && !appData.mTopicsBusy && sessionHooks().getTopics) {
        appData.mTopicsBusy = true;
        co_await sessionHooks().getTopics();
        appData.mTopicsBusy = false;
    }
    closeMenu();
    co_await openPage(QString::fromLatin1(ALERTS_PAGE));
}

QCoro::Task<> openNotifications(std::function<void()> closeMenu) {
    // A desktop takes the alerts path above. On a phone the checks below run in order, and every
    // failing one returns, with the menu left open except in the sign-in case.
    if (!isMobile()) {
        co_await openDesktopAlerts(std::move(closeMenu));
        co_return;
    }
    if (!appData.isConnected()) {
        co_await alertError(QStringLiteral("notification_login_error"));
        closeMenu();
        co_await openPage(QString::fromLatin1(ACCOUNT_PAGE));
        co_return;
    }
    if (!appData.mNetworking) {
        co_await alertError(QStringLiteral("no_connection"));
        co_return;
    }
    if (appData.mTopicsBusy) {
        co_return;
    }
    if (!appData.mTopics) {
        appData.mTopicsBusy = true;
        if (sessionHooks().getTopics) {
            co_await sessionHooks().getTopics();
        } else {
            spdlog::info("no topics loader installed");
        }
        appData.mTopicsBusy = false;
        // Success is judged by mTopics after the await, not by anything the hook returns.
        if (!appData.mTopics) {
            co_await alertError(QStringLiteral("get_topics_failed"));
            co_return;
        }
    }
    closeMenu();
    co_await openPage(QString::fromLatin1(NOTIFICATIONS_PAGE));
}

QCoro::Task<> openTrades(std::function<void()> closeMenu) {
    // When offline, a phone goes to the account page, and a desktop with a device id but no token
    // goes to pairing. Any other desktop only gets the alert, and its menu is closed.
    if (!appData.isConnected()) {
        co_await alertError(QStringLiteral("trades_login_error"));
        closeMenu();
        if (isMobile()) {
            co_await openPage(QString::fromLatin1(ACCOUNT_PAGE));
        } else if (!appData.mDeviceID.isEmpty() && appData.mToken.isEmpty()) {
            co_await openPage(QString::fromLatin1(PAIRING_PAGE));
        }
        co_return;
    }
    if (isMobile() && appData.mEmail.isEmpty()) {
        co_await alertError(QStringLiteral("no_email_apple"));
        co_return;
    }
    closeMenu();
    co_await openPage(QString::fromLatin1(TRADES_PAGE));
}

QCoro::Task<> openPairing(std::function<void()> closeMenu) {
    // The menu closes first, so even the missing-device alert appears with the chart body back.
    closeMenu();
    if (appData.mDeviceID.isEmpty()) {
        co_await ackAlert(text(u"caption", u"error"), QStringLiteral("Failed to identify the PC"));
        co_return;
    }
    co_await openPage(QString::fromLatin1(PAIRING_PAGE));
}

QCoro::Task<> openPlainPage(std::function<void()> closeMenu, const char *name) {
    closeMenu();
    co_await openPage(QString::fromLatin1(name));
}

// Opens the page over host and completes when it has closed.
template <typename Page>
std::function<QCoro::Task<>()> pageOpener(QWidget *host) {
    // Only a QPointer to host is captured, so an opener called after host is deleted returns at
    // once instead of parenting a page to a dead widget.
    return [guard = QPointer<QWidget>(host)]() -> QCoro::Task<> {
        if (!guard) {
            co_return;
        }
        QPointer<Page> page = new Page(guard.data());
        if (page) {
            // Awaiting destroyed makes the task complete when the page is deleted. A page deleted
            // already during construction leaves the pointer null and the task ends at once.
            co_await qCoro(page.data(), &QObject::destroyed);
        }
    };
}

} // namespace

DesktopHandler &desktopHandler() {
    // A function-local static reached by reference, so an assignment through the returned
    // reference replaces the default for every later call.
    static DesktopHandler handler = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    return handler;
}

ShareHandler &shareHandler() {
    static ShareHandler handler = [](const QString &shared) {
        // With no clipboard object nothing happens, not even the toast.
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(shared);
            presenter()->showToast(text(u"msg", u"copied_to_clipboard"), DEFAULT_TOAST_MILLISECONDS);
        }
    };
    return handler;
}

bool openOrCopy(const QUrl &address) {
    if (desktopHandler()(address)) {
        return true;
    }
    // Nothing opened it: the user can still paste the address where it works.
    const QString shown = address.toString();
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(shown);
    }
    // The shown address fills the lowest-numbered placeholder of the translated text.
    presenter()->showToast(text(u"msg", u"link_copied").arg(shown), DEFAULT_TOAST_MILLISECONDS);
    return false;
}

QUrl siteAddress() {
    return QUrl(QStringLiteral(TESSARO_SITE));
}

QString supportEmail() {
    return QStringLiteral(TESSARO_SUPPORT_EMAIL);
}

QString supportChat() {
    return QStringLiteral(TESSARO_SUPPORT_CHAT);
}

QUrl privacyPolicyAddress() {
    return pageOfSite(PRIVACY_PATH);
}

QUrl termsOfServiceAddress() {
    return pageOfSite(TERMS_PATH);
}

// The translated bug prompt comes first, then "OS:" and the system name. The account line is added
// only when an e-mail address is known, and it ends without a newline.
QString feedbackBody() {
    QString body = text(u"msg", u"bug") + QStringLiteral("\nOS:") + operatingSystemName() + QLatin1Char('\n');
    if (!appData.mUserId.isEmpty()) {
        body += QStringLiteral("12") + appData.mUserId + QLatin1Char('\n');
    }
    if (!appData.mEmail.isEmpty()) {
        body += QStringLiteral("ACC:") + appData.mEmail;
    }
    return body;
}

QUrl feedbackAddress() {
    // The subject and the body are percent-encoded separately, so a newline in the body becomes
    // %0A and an "&" in it cannot start another field. StrictMode leaves the QUrl invalid rather
    // than repairing malformed input.
    const QString address = QStringLiteral("mailto:") + supportEmail() + QStringLiteral("?subject=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Feedback"))) +
                            QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(feedbackBody()));
    return QUrl(address, QUrl::StrictMode);
}

QString shareText() {
    return QStringLiteral("Tessaro - Stock and Forex\n") + storePage(PackagePlatform::Android).toString() +
           QLatin1Char('\n') + storePage(PackagePlatform::Ios).toString();
}

// A handler that returns false gets the no_email_app alert. An exception from the handler or the
// alert is only logged.
QCoro::Task<> launchEmail() {
    try {
        if (!desktopHandler()(feedbackAddress())) {
            co_await alertError(QStringLiteral("no_email_app"));
        }
    } catch (const std::exception &error) {
        spdlog::error("feedback e-mail: {}", error.what());
    }
}

void sharer() {
    shareHandler()(shareText());
}

void launchPrivacyPolicy() {
    openWithHandler(privacyPolicyAddress(), "privacy policy page");
}

void launchTermsOfService() {
    openWithHandler(termsOfServiceAddress(), "terms page");
}

void launchSkype() {
    openWithHandler(QUrl(QStringLiteral("skype:") + supportChat() + QStringLiteral("?chat")), "support chat");
}

// Each page case awaits its opener, so the task lasts until that page closes. The privacy,
// feedback and share cases have no preconditions and close the menu before they act.
QCoro::Task<> runMenuAction(MenuAction action, std::function<void()> closeMenu) {
    switch (action) {
    case MenuAction::Account:
        co_await openAccount(closeMenu);
        break;
    case MenuAction::SymInfo:
        co_await openPlainPage(closeMenu, BROWSER_PAGE);
        break;
    case MenuAction::Watchlist:
        co_await openPlainPage(closeMenu, WATCHLIST_PAGE);
        break;
    case MenuAction::Notifications:
        co_await openNotifications(closeMenu);
        break;
    case MenuAction::Trades:
        co_await openTrades(closeMenu);
        break;
    case MenuAction::Analytics:
        co_await openPlainPage(closeMenu, ANALYTICS_PAGE);
        break;
    case MenuAction::Pairing:
        co_await openPairing(closeMenu);
        break;
    case MenuAction::Connection:
        co_await openPlainPage(closeMenu, CONNECTION_PAGE);
        break;
    case MenuAction::Privacy:
        closeMenu();
        launchPrivacyPolicy();
        break;
    case MenuAction::Feedback:
        closeMenu();
        co_await launchEmail();
        break;
    case MenuAction::Share:
        closeMenu();
        sharer();
        break;
    case MenuAction::About:
        co_await openPlainPage(closeMenu, ABOUT_PAGE);
        break;
    }
}

void installSideMenu(QWidget *host) {
    installPageOpener(QString::fromLatin1(BROWSER_PAGE), pageOpener<SymInfo>(host));
    installPageOpener(QString::fromLatin1(WATCHLIST_PAGE), pageOpener<WatchList>(host));
    installPageOpener(QString::fromLatin1(ABOUT_PAGE), pageOpener<AboutPage>(host));
    installPageOpener(QString::fromLatin1(CONNECTION_PAGE), pageOpener<ConnectionPage>(host));
    // A callable rather than a list: each request reads isMobile and the connection again, so
    // signing in or out changes the entries without reinstalling anything.
    installSideMenuSource([] {
        std::vector<SideMenuEntry> entries;
        for (const MenuEntry &entry : menuEntries(isMobile(), appData.isConnected())) {
            const MenuAction action = entry.action;
            // action is copied out of the loop variable for the tap that comes later.
            // startDetached lets the tap return while the action's coroutine runs on.
            entries.push_back({entry.icon, menuTitle(entry), [action](std::function<void()> closeMenu) {
                                   startDetached(runMenuAction(action, std::move(closeMenu)),
                                                 QStringLiteral("menu action"));
                               }});
        }
        return entries;
    });
}
