#pragma once

// What the side menu's entries do, and the desktop's default handlers they reach: the feedback
// e-mail, the policy and terms pages, the support chat and the share text. Tests replace the
// handlers with fakes that record the addresses.

#include "app/menuentries.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Opens an address with the desktop's default handler (browser, mail or chat program); false when
// none took it.
using DesktopHandler = std::function<bool(const QUrl &address)>;
DesktopHandler &desktopHandler();

// Hands a text to the platform's share sheet; on a desktop, the clipboard.
using ShareHandler = std::function<void(const QString &text)>;
ShareHandler &shareHandler();

// The web site, the support e-mail address and the support chat handle of this build.
QUrl siteAddress();
QString supportEmail();
QString supportChat();

QUrl privacyPolicyAddress();
QUrl termsOfServiceAddress();

// The body of the feedback e-mail and its full "mailto:" address.
QString feedbackBody();
QUrl feedbackAddress();

QString shareText();

QCoro::Task<> launchEmail();
void sharer();
// Opens the address with the desktop's handler; when no program can, says so and copies it to
// the clipboard. Returns whether it opened.
bool openOrCopy(const QUrl &address);

void launchPrivacyPolicy();
void launchTermsOfService();
void launchSkype();

// Runs an entry's action; closeMenu brings the chart body back.
QCoro::Task<> runMenuAction(MenuAction action, std::function<void()> closeMenu);

// Fills the master window's menu and installs the openers of the browser, the watchlist and the
// about page over host.
void installSideMenu(QWidget *host);
